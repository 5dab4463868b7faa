#include "Console.h"

#include "db/Error.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace sabt::cli {

namespace {

bool errorIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

void write(std::FILE *stream, const QString &text, bool newline)
{
#ifdef Q_OS_WIN
    // A console takes the text as UTF-16, whatever its code page; a pipe or a
    // file gets UTF-8 with bare line feeds, as on other systems.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        std::fflush(stream);
        const QString line = newline ? text + QLatin1Char('\n') : text;
        DWORD written = 0;
        WriteConsoleW(handle, line.utf16(), static_cast<DWORD>(line.size()), &written, nullptr);
        return;
    }
    _setmode(_fileno(stream), _O_BINARY);
#endif
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    if (newline)
        std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

void printOut(const QString &text)
{
    write(stdout, text, true);
}

void printError(const QString &text, bool newline)
{
    write(stderr, text, newline);
}

void printError(const std::exception &error)
{
    printError(errorText(error));
}

std::function<void(const QString &)> progressReporter()
{
    if (!errorIsTerminal())
        return {};
    return [](const QString &line) { printError(line); };
}

std::function<bool(int done, int total)> stepCounter()
{
    if (!errorIsTerminal())
        return {};
    return [](int done, int total) {
        printError(QStringLiteral("%1/%2").arg(done).arg(total));
        return true;
    };
}

} // namespace sabt::cli
