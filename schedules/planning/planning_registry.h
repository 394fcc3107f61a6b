// The classes of the plannings and of their resources.
#pragma once

void RegisterSchedulesPlanningClasses();
