// Nothing: the file the shared precompiled headers are built beside.
