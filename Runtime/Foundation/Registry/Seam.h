#pragma once

#include <atomic>

// A seam is the one interface through which a lower area reaches the area
// above it that implements it. The lower area declares the interface
// `<Topic>Interface`, its null implementation `Null<Topic>Interface`, and the
// accessor `<Topic>Seam()` answering a `Seam<<Topic>Interface>` defined with
// SORVI_DEFINE_SEAM. The higher area installs its implementation from its area
// registration function (see AreaRegistry.h), never from a static initialiser.
//
// A required seam must be installed once the areas are registered:
// CheckRequiredSeams reports every one that is not. An optional seam answers
// its null implementation while nothing is installed (a module not built, or
// not in this program). Module interfaces that are specified to answer null
// while their module is absent read the seam through Installed().

enum class SeamNeed
{
    kRequired,
    kOptional
};

class SeamBase
{
public:
    constexpr SeamBase(const char* owner, const char* interfaceName, SeamNeed need)
        : m_Owner(owner), m_InterfaceName(interfaceName), m_Need(need)
    {
    }

    const char* GetOwner() const { return m_Owner; }
    const char* GetInterfaceName() const { return m_InterfaceName; }
    SeamNeed GetNeed() const { return m_Need; }
    bool IsRequired() const { return m_Need == SeamNeed::kRequired; }
    bool IsInstalled() const { return m_Installed.load(std::memory_order_acquire) != nullptr; }

protected:
    void* ExchangeInstalled(void* implementation)
    {
        return m_Installed.exchange(implementation, std::memory_order_acq_rel);
    }
    void* LoadInstalled() const { return m_Installed.load(std::memory_order_acquire); }

private:
    const char* m_Owner;
    const char* m_InterfaceName;
    SeamNeed m_Need;
    std::atomic<void*> m_Installed{nullptr};
};

template <class Interface> class Seam : public SeamBase
{
public:
    constexpr Seam(const char* owner, const char* interfaceName, SeamNeed need, Interface& nullImplementation)
        : SeamBase(owner, interfaceName, need), m_Null(nullImplementation)
    {
    }

    // The installed implementation, or the null one.
    Interface& Get() const
    {
        void* installed = LoadInstalled();
        return installed != nullptr ? *static_cast<Interface*>(installed) : m_Null;
    }
    Interface* operator->() const { return &Get(); }

    // The installed implementation, or null while none is.
    Interface* Installed() const { return static_cast<Interface*>(LoadInstalled()); }

    // Installs the implementation (null goes back to the null one) and answers
    // the one installed before, or null; a test that replaces a seam puts that
    // back when it ends.
    Interface* Install(Interface* implementation) { return static_cast<Interface*>(ExchangeInstalled(implementation)); }

    Interface& GetNullImplementation() const { return m_Null; }

private:
    Interface& m_Null;
};

// The seam of a module interface whose getter is specified to answer null
// while its module is absent: the interface is the module's own class (often
// only declared below it), so there is no null implementation to answer.
template <class Interface> class ModuleInterfaceSeam : public SeamBase
{
public:
    constexpr ModuleInterfaceSeam(const char* owner, const char* interfaceName, SeamNeed need)
        : SeamBase(owner, interfaceName, need)
    {
    }

    Interface* Installed() const { return static_cast<Interface*>(LoadInstalled()); }
    Interface* Install(Interface* implementation) { return static_cast<Interface*>(ExchangeInstalled(implementation)); }
};

// Installs an implementation for the scope's lifetime and puts back what was
// installed before (tests that replace a seam; SeamType ModuleInterfaceSeam
// for a module interface).
template <class Interface, template <class> class SeamType = Seam> class ScopedSeamInstall
{
public:
    ScopedSeamInstall(SeamType<Interface>& seam, Interface* implementation)
        : m_Seam(seam), m_Previous(seam.Install(implementation))
    {
    }
    ~ScopedSeamInstall() { m_Seam.Install(m_Previous); }
    ScopedSeamInstall(const ScopedSeamInstall&) = delete;
    ScopedSeamInstall& operator=(const ScopedSeamInstall&) = delete;

private:
    SeamType<Interface>& m_Seam;
    Interface* m_Previous;
};

// Calls the function for every seam the program defines, in no set order.
template <class Function> void ForEachSeam(Function&& function);

// The seams are listed in a section of their own, so that every seam of the
// program is known without any code running first.
extern "C" SeamBase* const __start_sorvi_seams[] __attribute__((weak));
extern "C" SeamBase* const __stop_sorvi_seams[] __attribute__((weak));

template <class Function> void ForEachSeam(Function&& function)
{
    if (__start_sorvi_seams == nullptr)
        return;
    for (SeamBase* const* seam = __start_sorvi_seams; seam != __stop_sorvi_seams; ++seam)
        if (*seam != nullptr)
            function(**seam);
}

// Logs an error naming the owner and the interface of every required seam
// that has no implementation installed; answers how many there are.
int CheckRequiredSeams();

// Defines the seam of `Interface` owned by the area `Owner` (a bare word),
// with `Need` kRequired or kOptional and the null implementation class
// `NullImplementation`, and the accessor `Accessor()` that answers it.
#define SORVI_DEFINE_SEAM(Accessor, Interface, NullImplementation, Owner, Need)                                        \
    namespace                                                                                                          \
    {                                                                                                                  \
    constinit NullImplementation s_##Accessor##Null;                                                                   \
    constinit Seam<Interface> s_##Accessor(#Owner, #Interface, SeamNeed::Need, s_##Accessor##Null);                    \
    [[gnu::used, gnu::section("sorvi_seams")]] SeamBase* const s_##Accessor##Entry = &s_##Accessor;                    \
    }                                                                                                                  \
    Seam<Interface>& Accessor()                                                                                        \
    {                                                                                                                  \
        return s_##Accessor;                                                                                           \
    }

// Defines the seam of a module interface (see ModuleInterfaceSeam).
#define SORVI_DEFINE_MODULE_INTERFACE_SEAM(Accessor, Interface, Owner, Need)                                           \
    namespace                                                                                                          \
    {                                                                                                                  \
    constinit ModuleInterfaceSeam<Interface> s_##Accessor(#Owner, #Interface, SeamNeed::Need);                         \
    [[gnu::used, gnu::section("sorvi_seams")]] SeamBase* const s_##Accessor##Entry = &s_##Accessor;                    \
    }                                                                                                                  \
    ModuleInterfaceSeam<Interface>& Accessor()                                                                         \
    {                                                                                                                  \
        return s_##Accessor;                                                                                           \
    }
