#pragma once

#include <QString>
#include <QVariantMap>

// Reads the application's argument list into configuration overrides. Exits the process itself
// for --help, --version (status 0) and for a bad command line (status 1).
QVariantMap parseCLIArgs();

// Answers --help and --version (and exits) before the GUI application exists: it would open the
// display, and a shell on the device has none. Returns when neither is asked.
void answerHelpOrVersion(int& argc, char* argv[]);

// Where the program keeps its files. By default the configuration and test reports in the working
// directory and the event log beside the executable (an empty eventLog); all three in the data
// directory (-d) when one is given, the service's state directory. -f still names the
// configuration file.
struct DataFiles
{
    QString config;
    QString eventLog;
    QString reportDir;
};
DataFiles dataFiles(const QVariantMap& overrides);

// The input method for the on-screen keyboard: one already in the environment wins, then the
// device's own plug-in when one of pluginDirs holds it, else Qt Virtual Keyboard. Runs before
// the application object exists, so it takes the plug-in folders as arguments.
QByteArray chooseInputMethod(const QByteArray& current, const QStringList& pluginDirs);
QStringList inputMethodPluginDirs();

// The scene graph's settings for this program, each unless the environment already sets it:
// - no depth and no stencil buffer: the window is flat 2D and clips only to rectangles (scissor), and
//   with neither buffer software OpenGL draws plain images by a fast path (a quarter less CPU a frame);
// - an update request served at once instead of after Qt's 5 ms coalescing delay: a result must
//   reach the screen within a frame.
// Runs before the first window exists.
void applyRenderingDefaults();

// Registers the font from ":/qml/fonts/DejaVuSans.ttf" and makes "DejaVu Sans" the application's
// font. Stored unpacked, the font is registered where it lies in the program: no copy is read, and
// the font engines of the GUI and render threads open the same bytes. Returns the font's id, or -1.
int installApplicationFont();
