/*
 * Declares the one descriptor by which the paging subsystem is known elsewhere.
 */
#pragma once

#include "kernel/lib/subsystem.h"

extern const TSubsystem kAlarmsPagingSubsystem;
