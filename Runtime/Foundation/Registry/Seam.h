#pragma once

#include <atomic>

// A seam is the one interface through which a lower area reaches the area
// above it that implements it. The lower area declares the interface
// `<Topic>Interface`, its null implementation `Null<Topic>Interface`, and the
// accessor `<Topic>Seam()` answering a `Seam<<Topic>Interface>` defined with
// SORVI_DEFINE_SEAM. The higher area installs its implementation from its area
// registration function (see AreaRegistry.h), never from a static initialiser;
// unregistering the areas puts back what each such install replaced.
//
// Every method of a seam interface is pure (`= 0`); the absent answers live
// in the final `Null<Topic>Interface` alone. An implementation that keeps the
// absent answer for a method says so in an override of its own, so an
// implementation that misses a method does not compile. scripts/check-seams
// refuses an interface method with a body.
//
// The need of a seam is the last argument of SORVI_DEFINE_SEAM, one of:
// - kRequired: installed by the area above once the areas are registered;
//   CheckRequiredSeams reports every one that is not, and check-seams fails
//   on one that no production code installs.
// - OptionalUntil(Area): answers its null implementation until the area
//   Runtime/<Area> of SORVI_AREAS is built; check-seams fails once that area
//   has sources and no production code installs the seam.
// - NullInPlayer: the player keeps the null answer on purpose (tests, or a
//   build's own configuration, install one); check-seams lists it.
// Module interfaces that are specified to answer null while their module is
// absent read the seam through Installed().

enum class SeamNeed
{
    kRequired,
    kOptional
};

class SeamBase
{
public:
    constexpr SeamBase(const char* owner, const char* interfaceName, SeamNeed need, const char* fillingArea = nullptr)
        : m_Owner(owner), m_InterfaceName(interfaceName), m_FillingArea(fillingArea), m_Need(need)
    {
    }

    const char* GetOwner() const { return m_Owner; }
    const char* GetInterfaceName() const { return m_InterfaceName; }
    // The area that fills an optional seam once it is built; null for a
    // required seam and for one the player keeps null.
    const char* GetFillingArea() const { return m_FillingArea; }
    SeamNeed GetNeed() const { return m_Need; }
    bool IsRequired() const { return m_Need == SeamNeed::kRequired; }
    bool IsInstalled() const { return m_Installed.load(std::memory_order_acquire) != nullptr; }

protected:
    // While the areas register, the install is recorded, so that
    // unregistering them puts the one before back (RegistrationJournal.h).
    void* ExchangeInstalled(void* implementation)
    {
        void* previous = m_Installed.exchange(implementation, std::memory_order_acq_rel);
        RecordInstallDuringRegistration(previous);
        return previous;
    }
    void* LoadInstalled() const { return m_Installed.load(std::memory_order_acquire); }

private:
    void RecordInstallDuringRegistration(void* previous);

    const char* m_Owner;
    const char* m_InterfaceName;
    const char* m_FillingArea;
    SeamNeed m_Need;
    std::atomic<void*> m_Installed{nullptr};
};

template <class Interface> class Seam : public SeamBase
{
public:
    constexpr Seam(const char* owner, const char* interfaceName, SeamNeed need, const char* fillingArea,
                   Interface& nullImplementation)
        : SeamBase(owner, interfaceName, need, fillingArea), m_Null(nullImplementation)
    {
    }
    // A seam of one area's own, outside the registry's check.
    constexpr Seam(const char* owner, const char* interfaceName, SeamNeed need, Interface& nullImplementation)
        : Seam(owner, interfaceName, need, nullptr, nullImplementation)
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
// program is known without any code running first. Each loaded part of the
// program has its own such section: the runtime's (in the program itself or
// in the shared runtime the test programs link) and that of a test program
// that defines seams of its own beside a shared runtime. ForEachSeam walks
// the runtime's and, where it is another, that of the part it is compiled in.
extern "C" SeamBase* const __start_sorvi_seams[] __attribute__((weak));
extern "C" SeamBase* const __stop_sorvi_seams[] __attribute__((weak));

struct SeamSection
{
    SeamBase* const* begin;
    SeamBase* const* end;
};
// The section of the part of the program that holds the runtime.
SeamSection GetRuntimeSeamSection();

template <class Function> void ForEachSeamIn(SeamSection section, Function& function)
{
    if (section.begin == nullptr)
        return;
    for (SeamBase* const* seam = section.begin; seam != section.end; ++seam)
        if (*seam != nullptr)
            function(**seam);
}

template <class Function> void ForEachSeam(Function&& function)
{
    const SeamSection runtime = GetRuntimeSeamSection();
    ForEachSeamIn(runtime, function);
    const SeamSection here{__start_sorvi_seams, __stop_sorvi_seams};
    if (here.begin != runtime.begin)
        ForEachSeamIn(here, function);
}

// Logs the error that names the owner and the interface of a required seam
// that has no implementation installed.
void ReportMissingSeam(const SeamBase& seam);

// Logs an error naming the owner and the interface of every required seam
// that has no implementation installed; answers how many there are. Inline,
// so that a test program's own seams are seen where it calls this.
inline int CheckRequiredSeams()
{
    int missing = 0;
    ForEachSeam(
        [&missing](const SeamBase& seam)
        {
            if (!seam.IsRequired() || seam.IsInstalled())
                return;
            ++missing;
            ReportMissingSeam(seam);
        });
    return missing;
}

// The three forms of a seam's need (see the top of this file), each giving
// the SeamNeed and the filling area.
#define SORVI_SEAM_NEED_kRequired SeamNeed::kRequired, nullptr
#define SORVI_SEAM_NEED_OptionalUntil(Area) SeamNeed::kOptional, #Area
#define SORVI_SEAM_NEED_NullInPlayer SeamNeed::kOptional, nullptr

// Defines the seam of `Interface` owned by the area `Owner` (a bare word),
// with `Need` one of the forms above and the null implementation class
// `NullImplementation`, and the accessor `Accessor()` that answers it.
#define SORVI_DEFINE_SEAM(Accessor, Interface, NullImplementation, Owner, Need)                                        \
    namespace                                                                                                          \
    {                                                                                                                  \
    constinit NullImplementation s_##Accessor##Null;                                                                   \
    constinit Seam<Interface> s_##Accessor(#Owner, #Interface, SORVI_SEAM_NEED_##Need, s_##Accessor##Null);            \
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
