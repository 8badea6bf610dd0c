#pragma once

#include <QCoreApplication>
#include <QStringList>

#ifndef KESTREL_TEST_EMULATOR
#define KESTREL_TEST_EMULATOR ""
#endif

// The command that starts this test program again, as a child. A cross-built test runs under the
// emulator, and so must its child: with no binfmt registration the kernel cannot start an arm64
// program by itself.
inline QStringList selfCommand()
{
    const QString emulator = QStringLiteral(KESTREL_TEST_EMULATOR);
    QStringList command;
    if (!emulator.isEmpty())
        command << emulator;
    command << QCoreApplication::applicationFilePath();
    return command;
}
