// The user of a page of the status lists.
#pragma once

#include "tree/users/user.h"
#include "web/toolkit/html_buffer.h"

inline TNodUser* UserOf(const THTMLBuffer& page) { return NodCast<TNodUser>(page.User); }
