/*
 * Checks how COM objects are created, counted and destroyed, and how they keep their module from
 * being unloaded. The Counter classes supply interfaces and behaviour, while ComObject and
 * ClassFactory add reference counting and creation around them. Module lock counts and a global
 * count of live Counters show leaks, and the fixture expects both to be zero after each of its
 * tests. The aggregation test uses a module of its own and an outer object on the stack.
 */
#include "platform/com/ComObject.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ComModule.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct ICounter : public IUnknown {
    virtual HRESULT Increment(LONG* value) = 0;
};
// {6A1D6E4C-2F0B-4C55-9E7B-1C2D3E4F5A60}
constexpr IID IID_ICounter
    = { 0x6A1D6E4C, 0x2F0B, 0x4C55, { 0x9E, 0x7B, 0x1C, 0x2D, 0x3E, 0x4F, 0x5A, 0x60 } };
// {6A1D6E4C-2F0B-4C55-9E7B-1C2D3E4F5A61}
constexpr CLSID CLSID_Counter
    = { 0x6A1D6E4C, 0x2F0B, 0x4C55, { 0x9E, 0x7B, 0x1C, 0x2D, 0x3E, 0x4F, 0x5A, 0x61 } };
// {6A1D6E4C-2F0B-4C55-9E7B-1C2D3E4F5A62}
constexpr IID IID_IOuterOnly
    = { 0x6A1D6E4C, 0x2F0B, 0x4C55, { 0x9E, 0x7B, 0x1C, 0x2D, 0x3E, 0x4F, 0x5A, 0x62 } };

// Raised by Counter's constructor and lowered by its destructor, so a value other than 0 after a
// test means a leaked or doubly destroyed object.
int g_liveCounters = 0;

// Leaves the IUnknown methods unimplemented, so it is abstract and cannot be created by itself;
// the ComObject wrapper supplies them and asks interfaceFor which interfaces exist.
class Counter : public ICounter {
public:
    Counter() { ++g_liveCounters; }
    ~Counter() { --g_liveCounters; }
    // Returns a plain pointer without adding a reference, or null for an interface it does not
    // offer. The cast to ICounter matters because a void* loses its type, and callers treat the
    // result as that interface.
    void* interfaceFor(REFIID iid)
    {
        if (iid == IID_IUnknown || iid == IID_ICounter)
            return static_cast<ICounter*>(this);
        return nullptr;
    }
    HRESULT Increment(LONG* value) override
    {
        *value = ++m_value;
        return S_OK;
    }

private:
    LONG m_value = 0;
};

// Counter itself has no finalConstruct, so creation has to work for classes with and without one.
class FailingCounter : public Counter {
public:
    HRESULT finalConstruct() { return E_ACCESSDENIED; }
};

// The Counter base is complete when this constructor throws, so C++ runs ~Counter and the live
// count returns to 0.
class ThrowingCounter : public Counter {
public:
    ThrowingCounter() { throw std::runtime_error("no"); }
};

// A test module's state, as a component library would define it.
lumora::com::ComModule g_module;
// Constructing the factory makes the class available from g_module, which must therefore be
// defined before it.
lumora::com::ClassFactory<Counter> g_counterFactory(g_module, CLSID_Counter);

class ComObjectTest : public ::testing::Test {
protected:
    // Runs after the test body, when its local CComPtr holders have already released their
    // objects.
    void TearDown() override
    {
        EXPECT_EQ(g_module.lockCount(), 0) << "every test gives back its locks";
        EXPECT_EQ(g_liveCounters, 0);
    }
};

TEST_F(ComObjectTest, objectHoldsAModuleLockWhileItLives)
{
    CComPtr<ICounter> counter;
    ASSERT_EQ(lumora::com::ComObject<Counter>::createInstance(
                  g_module, IID_ICounter, reinterpret_cast<void**>(&counter)),
        S_OK);
    // The lock belongs to the object, not to each reference: it stays at 1 when `identity` is
    // added below.
    EXPECT_EQ(g_module.lockCount(), 1);
    EXPECT_EQ(g_module.canUnloadNow(), S_FALSE);
    LONG value = 0;
    counter->Increment(&value);
    counter->Increment(&value);
    EXPECT_EQ(value, 2);
    CComPtr<IUnknown> identity;
    ASSERT_EQ(counter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // COM identity: asking for IUnknown has to lead to one pointer per object. Here it equals the
    // ICounter pointer because interfaceFor answers both ids with the same cast.
    EXPECT_EQ(static_cast<void*>(identity.p), static_cast<void*>(counter.p));
    counter.Release();
    EXPECT_EQ(g_module.lockCount(), 1) << "the IUnknown reference still holds it";
    identity.Release();
    EXPECT_EQ(g_module.canUnloadNow(), S_OK);
}

// Each row makes creation fail at a different stage: in the constructor, in finalConstruct, or at
// the interface query once the object exists. In each case the object and its module lock must be
// gone again.
TEST_F(ComObjectTest, failedCreationsLeaveNothingBehind)
{
    struct Row {
        const char* name;
        HRESULT (*create)(void**);
        HRESULT expected;
    };
    const Row rows[] = {
        { "interface not offered",
            [](void** out) {
                return lumora::com::ComObject<Counter>::createInstance(
                    g_module, IID_IDispatch, out);
            },
            E_NOINTERFACE },
        { "final construction fails",
            [](void** out) {
                return lumora::com::ComObject<FailingCounter>::createInstance(
                    g_module, IID_ICounter, out);
            },
            E_ACCESSDENIED },
        { "constructor throws",
            [](void** out) {
                return lumora::com::ComObject<ThrowingCounter>::createInstance(
                    g_module, IID_ICounter, out);
            },
            E_UNEXPECTED },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts as a non-null marker, so that finding null afterwards proves the failed call
        // wrote it.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(row.create(&out), row.expected);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(g_module.lockCount(), 0);
        EXPECT_EQ(g_liveCounters, 0);
    }
}

TEST_F(ComObjectTest, factoryReferencesAndServerLocksKeepTheModule)
{
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(g_module.getClassObject(
                  CLSID_Counter, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
        S_OK);
    EXPECT_EQ(g_module.canUnloadNow(), S_FALSE) << "a client holds the factory";
    factory->LockServer(TRUE);
    factory.Release();
    EXPECT_EQ(g_module.canUnloadNow(), S_FALSE) << "the server lock holds it";
    // `factory` has been released, so the unlock goes through the global object. That works
    // because the lock is counted on the module and not on a client's reference.
    g_counterFactory.LockServer(FALSE);
    EXPECT_EQ(g_module.canUnloadNow(), S_OK);
    g_counterFactory.LockServer(FALSE);
    EXPECT_EQ(g_module.lockCount(), 0) << "an unbalanced unlock does not go below zero";

    void* none = reinterpret_cast<void*>(0x1);
    // IID_ICounter serves here as a class id that no factory was registered for.
    EXPECT_EQ(
        g_module.getClassObject(IID_ICounter, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(none, nullptr);
}

// An outer object that aggregates a Counter and adds an interface of its own.
class Outer : public IUnknown {
public:
    // Answers its own ids first and passes the rest to the inner object. `inner` must be the inner
    // object's own IUnknown, which does not delegate back; otherwise an unknown id would bounce
    // between the two without end.
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IOuterOnly) {
            AddRef();
            *out = static_cast<IUnknown*>(this);
            return S_OK;
        }
        return inner ? inner->QueryInterface(iid, out) : E_NOINTERFACE;
    }
    // Counts only and never deletes, since the test keeps Outer on the stack. The count starts at
    // 1 for the test itself.
    ULONG AddRef() override { return static_cast<ULONG>(++references); }
    ULONG Release() override { return static_cast<ULONG>(--references); }

    IUnknown* inner = nullptr;
    int references = 1;
};

TEST_F(ComObjectTest, aggregatedObjectSharesTheOutersIdentity)
{
    lumora::com::ComModule module;
    lumora::com::ClassFactory<Counter, lumora::com::Aggregation::Allowed> factory(
        module, CLSID_Counter);
    Outer outer;
    void* out = nullptr;
    // While being aggregated, only IUnknown may be requested: the outer object needs the inner
    // one's private IUnknown to control its lifetime.
    EXPECT_EQ(factory.CreateInstance(&outer, IID_ICounter, &out), CLASS_E_NOAGGREGATION)
        << "an aggregate must ask for the inner IUnknown";
    ASSERT_EQ(
        factory.CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
    EXPECT_EQ(module.lockCount(), 1);

    ICounter* counter = nullptr;
    // The query goes from the outer to the inner object, but the reference it adds lands on the
    // outer one, raising it from 1 to 2.
    ASSERT_EQ(outer.QueryInterface(IID_ICounter, reinterpret_cast<void**>(&counter)), S_OK);
    EXPECT_EQ(outer.references, 2) << "the inner interface counts on the outer object";
    IUnknown* outerOnly = nullptr;
    ASSERT_EQ(counter->QueryInterface(IID_IOuterOnly, reinterpret_cast<void**>(&outerOnly)), S_OK);
    EXPECT_EQ(outerOnly, static_cast<IUnknown*>(&outer))
        << "the inner object answers as the aggregate";
    IUnknown* identity = nullptr;
    ASSERT_EQ(counter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    // All three interfaces count on `outer`, so releasing them brings it back to 1 and leaves the
    // inner object alive.
    identity->Release();
    outerOnly->Release();
    counter->Release();
    EXPECT_EQ(outer.references, 1);

    // This reference is the inner object's own, so dropping it destroys the Counter and gives back
    // the module lock. The pointer is then cleared so that `outer` no longer forwards to it.
    outer.inner->Release();
    outer.inner = nullptr;
    EXPECT_EQ(module.lockCount(), 0);
    EXPECT_EQ(g_liveCounters, 0);

    // Without Aggregation::Allowed the factory refuses an outer object even when IUnknown is
    // requested.
    lumora::com::ClassFactory<Counter> refusing(module, CLSID_Counter);
    EXPECT_EQ(refusing.CreateInstance(&outer, IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
}

} // namespace
