// The record-table part of the resource pages: the sections, posted
// actions and title-bar buttons of a resource that owns a record table.
#pragma once

// Makes the resource pages show record tables; idempotent.
void InstallVCARessPages();
