#pragma once
// Download URLs may carry "user:password@" before the host; libcurl gets the
// credentials as options of their own so that they never appear in logged URLs.
// The installer percent-encodes user and password where it builds such URLs, so that
// an "@", ":" or "/" in them can never move the split (and with it the host).
#include <string>
#include <string_view>

struct UrlCredentials {
    std::string url;  // the URL without credentials
    std::string user;
    std::string password;
};

// scheme://user:password@host/path -> scheme://host/path, user, password (percent-
// decoded). Only the authority is looked at (up to the first "/", "?" or "#" after the
// scheme): its last "@" ends the credentials and their first ":" ends the user. Without
// both, or with an empty user, the URL stays whole; a query is never touched.
// A URL without "://" is taken as "http://" + url.
UrlCredentials SplitUrlCredentials(std::string_view url);

// A user name or password for a URL: every byte of its system-code-page form other than
// letters, digits and "-._~" as "%XX".
std::wstring EncodeUrlCredential(const std::wstring& value);
