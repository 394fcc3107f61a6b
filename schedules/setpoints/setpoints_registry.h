// The classes of the planned-setpoint lists and of the agenda service.
#pragma once

void RegisterSchedulesSetpointsClasses();
