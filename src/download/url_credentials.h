#pragma once
// Download URLs may carry "user:password@" before the host; libcurl gets the
// credentials as an option of their own so that they never appear in logged URLs.
#include <string>
#include <string_view>

struct UrlCredentials {
    std::string url;  // the URL without credentials
    std::string user;
    std::string password;
};

// scheme://user:password@host/path -> scheme://host/path, user, password. The split is
// at the first ":" and the first "@" after the scheme; without both the URL stays whole.
// A URL without "://" is taken as "http://" + url.
UrlCredentials SplitUrlCredentials(std::string_view url);
