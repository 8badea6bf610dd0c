/*
 * Runs Startup's pre-application step on the raw arguments, then creates the application, starts
 * Startup and enters the event loop.
 */
#include "Startup.h"

#include <QGuiApplication>

int main(int argc, char* argv[])
{
    Startup::beforeApplication(argc, argv);
    QGuiApplication app(argc, argv);
    Startup startup;
    startup.start();
    return app.exec();
}
