#include "Wine.h"

#include <QDir>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace sabt::test {

bool underWine()
{
#ifdef Q_OS_WIN
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

QString pathForLinuxLibrary(const QString &path)
{
#ifdef Q_OS_WIN
    // Wine's kernel32 turns a Windows path into the Linux one; the name it
    // returns is the caller's to free from the process heap.
    using UnixFileName = char *(__cdecl *)(const wchar_t *);
    const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    const FARPROC found = kernel32 ? GetProcAddress(kernel32, "wine_get_unix_file_name") : nullptr;
    if (!found)
        return path;
    const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)()>(found));
    const std::wstring windowsPath = QDir::toNativeSeparators(path).toStdWString();
    char *name = unixFileName(windowsPath.c_str());
    if (!name)
        return path;
    const QString linuxPath = QString::fromUtf8(name);
    HeapFree(GetProcessHeap(), 0, name);
    return linuxPath;
#else
    return path;
#endif
}

} // namespace sabt::test
