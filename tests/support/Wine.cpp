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

QString pathForOdbcDriver(const QString &path)
{
#ifdef Q_OS_WIN
    if (!underWine())
        return path;
    using UnixFileName = char *(CDECL *)(const wchar_t *);
    const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixFileName)
        return path;
    const std::wstring windowsPath = QDir::toNativeSeparators(path).toStdWString();
    char *unixPath = unixFileName(windowsPath.c_str());
    if (!unixPath)
        return path;
    const QString result = QString::fromUtf8(unixPath);
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
#else
    return path;
#endif
}

} // namespace sabt::test
