// Enters every function-block class under its class id.
#pragma once

void RegisterLogicBlocksClasses();
