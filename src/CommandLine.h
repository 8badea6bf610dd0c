#pragma once

#include <QVariantMap>

// Reads the application's argument list into configuration overrides. Exits the process itself
// for --help, --version (status 0) and for a bad command line (status 1).
QVariantMap parseCLIArgs();
