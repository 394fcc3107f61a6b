// The client's answer to a DIGEST-MD5 challenge (RFC 2831), for SMTP
// authentication: "auth" quality of protection only, no authorization id.
#pragma once

#include <string>
#include <string_view>

// The directive's value in a challenge (quotes and escapes removed); empty
// when absent.
std::string DigestMd5Directive(std::string_view challenge, std::string_view name);

// The response text (before base64) to the decoded challenge. digest_uri is
// "smtp/" and the server's host name; cnonce the client's random nonce.
// Empty when the challenge has no nonce or does not offer "auth".
std::string DigestMd5Response(std::string_view challenge, std::string_view user,
                              std::string_view password, std::string_view digest_uri,
                              std::string_view cnonce);

// A fresh client nonce: 16 random bytes as 32 hexadecimal digits.
std::string DigestMd5Cnonce();
