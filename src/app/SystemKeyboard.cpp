#include "SystemKeyboard.h"

#include <QGuiApplication>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

namespace sabt {

class SystemKeyboard::Backend {
public:
    virtual ~Backend() = default;
    virtual void activate(KeyboardLayout layout) = 0;
};

namespace {

#if defined(Q_OS_WIN)

class WindowsKeyboard : public SystemKeyboard::Backend {
public:
    WindowsKeyboard()
        : m_us(LoadKeyboardLayoutW(L"00000409", 0))
        , m_persian(LoadKeyboardLayoutW(L"00000429", 0))
    { }

    bool usable() const { return m_us != nullptr && m_persian != nullptr; }

    void activate(KeyboardLayout layout) override
    {
        ActivateKeyboardLayout(layout == KeyboardLayout::Persian ? m_persian : m_us, 0);
    }

private:
    HKL m_us;
    HKL m_persian;
};

#elif defined(Q_OS_UNIX)

// The few libX11 calls we need, looked up at run time so that the program
// neither links nor requires libX11.
class X11Keyboard : public SystemKeyboard::Backend {
public:
    X11Keyboard()
    {
        m_library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!m_library || !resolve())
            return;
        m_display = m_openDisplay(nullptr);
        if (!m_display)
            return;
        m_layouts = xkbLayoutsFromRulesNames(readRulesNames());
    }

    ~X11Keyboard() override
    {
        if (m_display)
            m_closeDisplay(m_display);
        if (m_library)
            dlclose(m_library);
    }

    bool usable() const { return m_display && xkbGroupFor(KeyboardLayout::Persian, m_layouts).has_value(); }

    void activate(KeyboardLayout layout) override
    {
        const std::optional<int> group = xkbGroupFor(layout, m_layouts);
        if (!group)
            return;
        const unsigned int useCoreKeyboard = 0x0100;
        m_lockGroup(m_display, useCoreKeyboard, static_cast<unsigned int>(*group));
        m_flush(m_display);
    }

private:
    using Display = void;
    using XWindow = unsigned long;
    using XAtom = unsigned long;

    template <typename Function> bool lookUp(Function &function, const char *name)
    {
        function = reinterpret_cast<Function>(dlsym(m_library, name));
        return function != nullptr;
    }

    bool resolve()
    {
        return lookUp(m_openDisplay, "XOpenDisplay") && lookUp(m_closeDisplay, "XCloseDisplay")
            && lookUp(m_defaultRootWindow, "XDefaultRootWindow") && lookUp(m_internAtom, "XInternAtom")
            && lookUp(m_getWindowProperty, "XGetWindowProperty") && lookUp(m_free, "XFree")
            && lookUp(m_lockGroup, "XkbLockGroup") && lookUp(m_flush, "XFlush");
    }

    QByteArray readRulesNames()
    {
        const XAtom atom = m_internAtom(m_display, "_XKB_RULES_NAMES", 1);
        if (atom == 0)
            return {};
        XAtom actualType = 0;
        int actualFormat = 0;
        unsigned long items = 0;
        unsigned long bytesAfter = 0;
        unsigned char *data = nullptr;
        const XAtom anyPropertyType = 0;
        const int success = 0;
        const int status = m_getWindowProperty(m_display, m_defaultRootWindow(m_display), atom, 0, 1024, 0,
            anyPropertyType, &actualType, &actualFormat, &items, &bytesAfter, &data);
        QByteArray property;
        if (status == success && data && actualFormat == 8)
            property = QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(items));
        if (data)
            m_free(data);
        return property;
    }

    void *m_library = nullptr;
    Display *m_display = nullptr;
    QStringList m_layouts;

    Display *(*m_openDisplay)(const char *) = nullptr;
    int (*m_closeDisplay)(Display *) = nullptr;
    XWindow (*m_defaultRootWindow)(Display *) = nullptr;
    XAtom (*m_internAtom)(Display *, const char *, int) = nullptr;
    int (*m_getWindowProperty)(Display *, XWindow, XAtom, long, long, int, XAtom, XAtom *, int *,
        unsigned long *, unsigned long *, unsigned char **)
        = nullptr;
    int (*m_free)(void *) = nullptr;
    int (*m_lockGroup)(Display *, unsigned int, unsigned int) = nullptr;
    int (*m_flush)(Display *) = nullptr;
};

#endif

std::unique_ptr<SystemKeyboard::Backend> platformBackend()
{
#if defined(Q_OS_WIN)
    auto windows = std::make_unique<WindowsKeyboard>();
    if (windows->usable())
        return windows;
#elif defined(Q_OS_UNIX)
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto x11 = std::make_unique<X11Keyboard>();
        if (x11->usable())
            return x11;
    }
#endif
    return nullptr;
}

} // namespace

SystemKeyboard::SystemKeyboard()
    : m_backend(platformBackend())
{ }

SystemKeyboard::~SystemKeyboard() = default;

bool SystemKeyboard::canSwitch() const
{
    return m_backend != nullptr;
}

void SystemKeyboard::activate(KeyboardLayout layout)
{
    if (m_backend)
        m_backend->activate(layout);
}

} // namespace sabt
