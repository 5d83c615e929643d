#!/usr/bin/env python3
"""The Linux installer as deployment tools run it: conventional switches beside the words
(/S with /log, an unknown switch) and one installation per user at a time.

Environment: as linux_install_test.py.
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import yaml

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as e2e  # noqa: E402
from linux_install_test import (DISPLAY_NAME, INSTALLER, SERVICE, WORK, LinuxRun,  # noqa: E402
                                finish)

# A Linux process's exit status holds the code's low 8 bits.
EXIT_INVALID_PARAMETER, EXIT_ALREADY_RUNNING = 87, 1618 & 0xFF


class DeployTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="deploy-", dir=WORK)
        cls.servers = e2e.DemoServers(os.path.join(cls.scratch, "state"), SERVICE)
        cls.servers.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.servers.__exit__(None, None, None)
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def new_run(self, name):
        return LinuxRun(tempfile.mkdtemp(prefix=name + "-", dir=self.scratch))

    def start(self, run, arguments, env=None):
        return subprocess.Popen([INSTALLER] + arguments, env=env or run.environment(),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def test_silent_switch_with_a_log_copy_installs_without_output(self):
        run = self.new_run("silent")
        copy = os.path.join(run.base, "logs dir", "copy.log")
        os.makedirs(os.path.dirname(copy))
        words = "server=%s;installdir=%s;downloaddir=%s;netver=4.0" % (
            self.servers.service, run.install_dir, run.download_dir)
        # The switches as a deployment tool appends them: after the words, /log with its
        # value as the next argument.
        code, out, err = finish(self.start(run, [words, "/S", "/log", copy]), 300)
        self.assertEqual((code, out, err), (0, "", ""))
        self.assertTrue(os.path.exists(os.path.join(run.install_dir, "setup-marker.txt")))
        with open(run.log_path, "rb") as log, open(copy, "rb") as copied:
            data = log.read()
            self.assertEqual(copied.read(), data)
        messages = e2e.log_messages(data.decode("utf-8-sig"))
        self.assertIn("DoModal-2", messages)
        self.assertEqual(messages[-1], "ExitCode\t0")
        # What the console would have printed is in the log.
        self.assertIn("已安装到: " + run.install_dir, messages)

    def test_a_switch_it_does_not_know_installs_nothing(self):
        cases = [(["/bogus"], "unknown switch /bogus"),
                 (["/S", "/log"], "the switch /log needs a value"),
                 (["/D=/x", "/passive=1"], "the switch /passive takes no value")]
        for switches, problem in cases:
            with self.subTest(switches=switches):
                run = self.new_run("bad")
                # The log of an earlier run stays as it was.
                with open(run.log_path, "wb") as f:
                    f.write(b"earlier run\r\n")
                copy = os.path.join(run.base, "copy.log")
                code, out, err = finish(self.start(
                    run, [run.words(self.servers.service), "/log=" + copy] + switches), 60)
                self.assertEqual(code, EXIT_INVALID_PARAMETER)
                self.assertEqual(out, "")
                silent = "/S" in switches
                self.assertEqual(err, "" if silent else
                                 problem + "; installer /? lists the switches\n")
                self.assertFalse(os.path.exists(run.install_dir))
                with open(run.log_path, "rb") as f:
                    self.assertEqual(f.read(), b"earlier run\r\n")
                # /bogus comes before /log here: the copy is written all the same.
                with open(copy, encoding="utf-8-sig") as f:
                    self.assertTrue(f.read().rstrip().endswith("\t" + problem +
                                                               "; installer /? lists the switches"))

    def test_a_second_installer_ends_with_1618_and_leaves_the_first_alone(self):
        first = self.new_run("first")
        gate = os.path.join(first.base, "gate")
        env = first.environment()
        env["QZ_DEMO_SETUP_GATE"] = gate
        process = self.start(first, [first.words(self.servers.service)], env)
        try:
            marker = os.path.join(first.install_dir, "setup-marker.txt")
            e2e.wait_for(lambda: os.path.exists(marker) or process.poll() is not None,
                         "the first installer's setup program")
            self.assertIsNone(process.poll(), "the first installer ended before its setup")
            with open(first.log_path, "rb") as f:
                log_before = f.read()

            # The same user (the same log directory), directories of its own.
            second = LinuxRun(os.path.join(first.base, "second"))
            copy = os.path.join(first.base, "second.log")
            code, out, err = finish(self.start(
                second, [second.words(self.servers.service), "/log=" + copy],
                dict(second.environment(), TMPDIR=first.tmp)), 60)
            self.assertEqual(code, EXIT_ALREADY_RUNNING, err)
            self.assertIn("安装程序已在运行", err)
            with open(copy, encoding="utf-8-sig") as f:
                self.assertIn("安装程序已在运行", f.read())
            self.assertFalse(os.path.exists(second.install_dir))
            self.assertFalse(os.path.exists(second.download_dir))
            with open(first.log_path, "rb") as f:
                self.assertTrue(f.read().startswith(log_before), "the first one's log was touched")
        finally:
            open(gate, "w").close()
        code, out, err = finish(process, 300)
        self.assertEqual(code, 0, out + err)
        self.assertIn("已安装到: " + first.install_dir, out)


WINGET = os.path.join(e2e.ROOT, "docs", "winget")
# The return responses winget knows for ExpectedReturnCodes.
RETURN_RESPONSES = {
    "packageInUse", "packageInUseByApplication", "installInProgress", "fileInUse",
    "missingDependency", "diskFull", "insufficientMemory", "invalidParameter", "noNetwork",
    "contactSupport", "rebootRequiredToFinish", "rebootRequiredForInstall", "rebootInitiated",
    "cancelledByUser", "alreadyInstalled", "downgrade", "blockedByPolicy", "systemNotSupported",
    "custom"}


def exit_codes():
    with open(os.path.join(e2e.ROOT, "src", "app", "exit_codes.h"), encoding="utf-8") as f:
        return {int(v) for v in re.findall(r"^\s*kExit\w+\s*=\s*(\d+)", f.read(), re.M)}


class WingetManifestTest(unittest.TestCase):
    """The demo's winget manifest against the installer's exit codes and switches."""

    def load(self, name):
        with open(os.path.join(WINGET, name), encoding="utf-8") as f:
            return yaml.safe_load(f)

    def test_the_three_files_make_one_manifest(self):
        files = {"version": "Vornel.Qz.yaml", "defaultLocale": "Vornel.Qz.locale.zh-CN.yaml",
                 "installer": "Vornel.Qz.installer.yaml"}
        for kind, name in files.items():
            manifest = self.load(name)
            self.assertEqual((manifest["PackageIdentifier"], manifest["PackageVersion"],
                              manifest["ManifestType"], manifest["ManifestVersion"]),
                             ("Vornel.Qz", "1.0.0", kind, "1.6.0"), name)
        installer = self.load(files["installer"])
        self.assertEqual(installer["InstallerType"], "exe")
        self.assertEqual(set(installer["InstallerSwitches"]),
                         {"Silent", "SilentWithProgress", "Log", "InstallLocation"})
        self.assertRegex(installer["Installers"][0]["InstallerSha256"], r"^[0-9A-F]{64}$")
        # The uninstall entry's key, by which winget finds the installed application.
        self.assertEqual(installer["AppsAndFeaturesEntries"][0]["ProductCode"], DISPLAY_NAME + "_is1")

    def test_every_exit_code_is_known_to_winget(self):
        installer = self.load("Vornel.Qz.installer.yaml")
        expected = {e["InstallerReturnCode"]: e["ReturnResponse"]
                    for e in installer["ExpectedReturnCodes"]}
        for code, response in expected.items():
            self.assertIsInstance(code, int)
            self.assertIn(response, RETURN_RESPONSES, code)
        success = set(installer["InstallerSuccessCodes"])
        self.assertEqual(success, {3010})
        self.assertFalse(success & set(expected), "a code both a success and a failure")
        codes = exit_codes()
        self.assertTrue({0, 1, 87, 1602, 1618, 3010} <= codes, codes)
        self.assertEqual(codes - {0}, set(expected) | success)

    def test_the_manifest_script_writes_the_installers_digest(self):
        base = tempfile.mkdtemp(prefix="winget-", dir=WORK)
        self.addCleanup(shutil.rmtree, base, True)
        exe = os.path.join(base, "installer.exe")
        with open(exe, "wb") as f:
            f.write(b"MZ not really a program")
        manifest = os.path.join(base, "installer.yaml")
        shutil.copy(os.path.join(WINGET, "Vornel.Qz.installer.yaml"), manifest)
        subprocess.run([os.path.join(e2e.ROOT, "scripts", "winget-manifest"), exe, manifest],
                       check=True, stdout=subprocess.DEVNULL)
        with open(manifest, encoding="utf-8") as f:
            written = yaml.safe_load(f)["Installers"][0]["InstallerSha256"]
        self.assertEqual(written, hashlib.sha256(b"MZ not really a program").hexdigest().upper())


if __name__ == "__main__":
    if not INSTALLER or not SERVICE:
        sys.exit("E2E_INSTALLER and E2E_SERVICE name the installer and install-service")
    unittest.main(verbosity=2)
