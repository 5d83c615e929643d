/*
 * Gathers the installer's startup parameters into the context from three sources: the command-line
 * words, the signature tag, and the FileDescription of the executable's version resource.
 * ReadCommandLineParams only copies the command-line words. ApplyStartupParams copies every
 * command-line word, then settles comname, appid and --ver by taking the first source that has
 * each key, and logs the choices as one "Startup" line. ReadStartupParams reads the tag and the
 * version information from the module's own file and hands both to ApplyStartupParams.
 */
#include "app/startup_params.h"

#include <vector>

#include "app/command_switches.h"
#include "app/install_context.h"
#include "app/installer_tag.h"
#include "app/path_ops.h"
#include "app/version_updater.h"
#include "platform/signature_tag.h"
#include "platform/text_codec.h"

namespace {

// Erases each occurrence, starting every new search at the position of the last erase.
void RemoveAll(std::wstring& text, const std::wstring& what) {
    size_t at = 0;
    while ((at = text.find(what, at)) != std::wstring::npos)
        text.erase(at, what.size());
}

// The tail goes to the system code page and back first, so the words are the ones a
// narrow-character command line would hold.
std::vector<StartupWord> CommandLineWords(const std::wstring& commandTail) {
    // The words pass through the system code page, as the narrow splitter sees them.
    return ParseCommandLine(text::SystemToWide(text::WideToSystem(commandTail))).words;
}

// comname and appid of the last string table with a FileDescription; none without one.
std::vector<StartupWord> FileDescriptionWords(const CVersionUpdater& versionInfo) {
    std::vector<StartupWord> words;
    for (const auto& table : versionInfo.StringTables()) {
        const auto& description = table.strings[CVersionUpdater::FileDescription];
        if (!description)
            continue;
        // Example: "comname=Co;appid=App" gives comname "Co" and appid "App". A description
        // without ';' is all application, so "App" alone gives comname "" and appid "App".
        const size_t semicolon = description->find(L';');
        std::wstring company =
            semicolon == std::wstring::npos ? L"" : description->substr(0, semicolon);
        std::wstring application =
            semicolon == std::wstring::npos ? *description : description->substr(semicolon + 1);
        RemoveAll(company, L"comname=");
        RemoveAll(application, L"appid=");
        // Each table with a description replaces the words found so far.
        words = {{L"comname", company}, {L"appid", application}};
    }
    return words;
}

// The value of the last word with `key`; false when none has it.
bool FindWord(const std::vector<StartupWord>& words, const std::wstring& key, std::wstring& value) {
    bool found = false;
    for (const auto& word : words)
        if (word.first == key) {
            value = word.second;
            found = true;
        }
    return found;
}

}  // namespace

// Words are set in command-line order, so a repeated key ends with its last value.
void ReadCommandLineParams(CInstallContext& context, const std::wstring& commandTail) {
    std::wstring version;
    for (const auto& [key, value] : CommandLineWords(commandTail)) {
        context.SetParam(key, value);
        if (key == L"--ver")
            version = value;
    }
    // Set again after the loop so that --ver exists even when absent, as an empty value.
    context.SetParam(L"--ver", version);
}

void ReadFileDescriptionParams(CInstallContext& context, const CVersionUpdater& versionInfo) {
    for (const auto& [key, value] : FileDescriptionWords(versionInfo))
        context.SetParam(key, value);
}

void ApplyStartupParams(CInstallContext& context, const StartupSources& sources) {
    // Every command-line word is kept, for the front-ends and the other steps.
    const std::vector<StartupWord> commandWords = CommandLineWords(sources.commandTail);
    // The same key in a later word overwrites an earlier one, the same as in
    // ReadCommandLineParams.
    for (const auto& [key, value] : commandWords)
        context.SetParam(key, value);

    std::vector<StartupWord> tagWords;
    if (sources.tag) {
        std::wstring problem;
        // The tag is logged either way: its text when it parses, otherwise the parser's reason for
        // ignoring it.
        if (ParseInstallerTag(*sources.tag, tagWords, problem))
            context.LogText(L"Tag\t" + text::Utf8ToWide(*sources.tag));
        else
            context.LogText(L"Tag\tignored, " + problem);
    }
    const std::vector<StartupWord> descriptionWords =
        sources.versionInfo ? FileDescriptionWords(*sources.versionInfo)
                            : std::vector<StartupWord>();

    struct Source {
        const std::vector<StartupWord>& words;
        const wchar_t* name;
    };
    // Precedence for the three settled keys: a key on the command line beats the tag's, which
    // beats the version resource's. Within one source, FindWord takes the last word.
    const Source order[] = {{commandWords, L"command line"},
                            {tagWords, L"tag"},
                            {descriptionWords, L"version resource"}};
    std::wstring line;
    for (const wchar_t* key : {L"comname", L"appid", L"--ver"}) {
        const wchar_t* from = nullptr;
        std::wstring value;
        for (const Source& source : order)
            if (FindWord(source.words, key, value)) {
                from = source.name;
                break;
            }
        // --ver has no default: an empty one asks for none.
        if (from != nullptr || std::wstring_view(key) == L"--ver")
            context.SetParam(key, value);
        // Builds, for example, "Startup\tcomname=Co (tag); appid=App (version resource); --ver=
        // (default)".
        line += std::wstring(line.empty() ? L"Startup\t" : L"; ") + key + L"=" +
                context.GetParam(key) + L" (" + (from != nullptr ? from : L"default") + L")";
    }
    context.LogText(line);
}

// The sources point at the local tag and versionInfo, so ApplyStartupParams must run inside this
// function while both still exist.
void ReadStartupParams(CInstallContext& context, const std::wstring& commandTail) {
    const std::wstring self = GetModulePath();
    StartupSources sources;
    sources.commandTail = commandTail;
    std::string tag;
    if (platform::ReadSignatureTag(self, tag))
        sources.tag = tag;
    CVersionUpdater versionInfo;
    if (versionInfo.Load(self))
        sources.versionInfo = &versionInfo;
    ApplyStartupParams(context, sources);
}
