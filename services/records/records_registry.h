// Registration of the record tables and the flow resource.
#pragma once

// Enters TNodRessVCA (686) under its class id and TNodVCA as the resources'
// record-table class. Calling it again changes nothing.
void RegisterServicesRecordsClasses();
