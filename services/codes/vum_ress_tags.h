// The resource pages' tag row told by the measurement-unit codes: the
// unit's text and the four information fields of a code.
#pragma once

// Makes the resource pages show units through the code tables; idempotent.
void InstallVumRessTags();
