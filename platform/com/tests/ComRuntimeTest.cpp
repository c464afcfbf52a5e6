/*
 * Runs the COM runtime against a real component module: registering it, creating objects,
 * unloading it and reporting errors. The fixture opens an apartment and registers the module
 * before each test, then closes the apartment again. A creation call finds the class, loads its
 * module, obtains the factory and returns an object. Asking the dynamic loader whether the module
 * is still mapped shows when it is really unloaded. A test that closes the apartment itself must
 * reopen it for the fixture.
 */
#include "platform/com/ComRuntime.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ComModule.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Guid.h"

#include "ComTestSupport.h"
#include "TestWidget.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using lumora::testing::builtFile;

std::string componentPath()
{
    return builtFile(testComponentFile).string();
}

// Whether the dynamic loader still has the module mapped.
bool moduleLoaded(const std::string& path)
{
    // RTLD_NOLOAD yields a handle only if the module is already mapped, but still adds a loader
    // reference. The dlclose below gives it back; otherwise the check itself would keep the module
    // loaded.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

std::string classKey(REFCLSID clsid)
{
    return "CLSID\\" + lumora::com::guidToString(clsid);
}

// Writes the server path directly instead of using registerModule, so a class can point at a file
// that could never register itself.
void registerServerPath(REFCLSID clsid, const std::string& path)
{
    comtest::writeString(HKEY_CLASSES_ROOT, classKey(clsid) + "\\InprocServer32", "", path);
}

// Taking the address of `widget` releases what it held, so the same holder can be passed again.
HRESULT createWidget(CComPtr<ITestWidget>& widget)
{
    return CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_INPROC_SERVER, IID_ITestWidget,
        reinterpret_cast<void**>(&widget));
}

class ComRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Insists on S_OK and not S_FALSE, so the thread must be outside any apartment here. A
        // test that leaves one CoInitializeEx too many makes the next SetUp fail.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        ASSERT_EQ(lumora::com::registerModule(componentPath(), true), S_OK);
    }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(ComRuntimeTest, registrationWritesTheModulesRealPath)
{
    std::string key = classKey(CLSID_TestWidget) + "\\InprocServer32";
    // The registry must hold the resolved path, so the expected value is made canonical too, in
    // case the built file is reached through a link.
    EXPECT_EQ(comtest::readString(HKEY_CLASSES_ROOT, key),
        std::filesystem::canonical(componentPath()).string());
    EXPECT_EQ(comtest::readString(HKEY_CLASSES_ROOT, key, "ThreadingModel"), "Apartment");
    CLSID clsid {};
    ASSERT_EQ(CLSIDFromProgID(u"Lumora.TestWidget.1", &clsid), S_OK);
    EXPECT_TRUE(clsid == CLSID_TestWidget);
    EXPECT_EQ(CLSIDFromProgID(u"Lumora.NoSuchThing", &clsid), CO_E_CLASSSTRING);
}

TEST_F(ComRuntimeTest, createsCallsAndUnloadsOnlyWhenTheModuleAllows)
{
    const std::string path = std::filesystem::canonical(componentPath()).string();
    CComPtr<ITestWidget> widget;
    ASSERT_EQ(createWidget(widget), S_OK);
    ASSERT_NE(widget.p, nullptr);
    LONG sum = 0;
    ASSERT_EQ(widget->Add(2, 40, &sum), S_OK);
    EXPECT_EQ(sum, 42);
    EXPECT_TRUE(moduleLoaded(path));

    // The call may unload only modules that report themselves unused. With `widget` alive,
    // unmapping would leave its virtual functions pointing nowhere.
    CoFreeUnusedLibraries();
    EXPECT_TRUE(moduleLoaded(path)) << "a live object keeps its module";
    ASSERT_EQ(widget->Add(1, 1, &sum), S_OK) << "and stays callable";

    // The object has to go first; the next sweep then finds the module unused and unloads it.
    widget.Release();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(moduleLoaded(path)) << "nothing holds the module any more";

    // Loading it again starts it afresh.
    ASSERT_EQ(createWidget(widget), S_OK);
    LONG created = 0;
    widget->CreatedSinceLoad(&created);
    // A module that had stayed mapped would have counted the first widget as well.
    EXPECT_EQ(created, 1);
}

TEST_F(ComRuntimeTest, serverLockKeepsTheModuleWithoutObjects)
{
    const std::string path = std::filesystem::canonical(componentPath()).string();
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_TestWidget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                  reinterpret_cast<void**>(&factory)),
        S_OK);
    CoFreeUnusedLibraries();
    EXPECT_TRUE(moduleLoaded(path)) << "a held factory keeps its module";
    // The lock is taken while the factory is still held, so the module is never without a holder
    // between the two steps.
    factory->LockServer(TRUE);
    factory.Release();
    CoFreeUnusedLibraries();
    EXPECT_TRUE(moduleLoaded(path)) << "a server lock keeps its module";

    // A second factory reference is fetched just to undo the lock, which belongs to the module and
    // not to the reference that set it.
    ASSERT_EQ(CoGetClassObject(CLSID_TestWidget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                  reinterpret_cast<void**>(&factory)),
        S_OK);
    factory->LockServer(FALSE);
    factory.Release();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(moduleLoaded(path));
}

TEST_F(ComRuntimeTest, lastApartmentKeepsModulesStillInUse)
{
    const std::string path = std::filesystem::canonical(componentPath()).string();
    CComPtr<ITestWidget> widget;
    ASSERT_EQ(createWidget(widget), S_OK);
    // Closes the apartment opened by SetUp while an object is still alive.
    CoUninitialize();
    // Unloading here would leave `widget` pointing into unmapped code.
    EXPECT_TRUE(moduleLoaded(path));
    LONG sum = 0;
    EXPECT_EQ(widget->Add(3, 4, &sum), S_OK);
    EXPECT_EQ(sum, 7);
    widget.Release();

    // A new apartment must still know of the module left behind, or it could never be freed.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    CoFreeUnusedLibraries();
    EXPECT_FALSE(moduleLoaded(path));
    // Closing and reopening leaves exactly one open CoInitializeEx, the one TearDown balances.
    CoUninitialize();
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); // for TearDown
}

TEST_F(ComRuntimeTest, lastApartmentUnloadsUnusedModules)
{
    const std::string path = std::filesystem::canonical(componentPath()).string();
    CComPtr<ITestWidget> widget;
    ASSERT_EQ(createWidget(widget), S_OK);
    widget.Release();
    // Releasing the last object does not unload by itself; that waits for a sweep or, as here, for
    // the last apartment to close.
    EXPECT_TRUE(moduleLoaded(path));
    CoUninitialize();
    EXPECT_FALSE(moduleLoaded(path));
    // TearDown will call CoUninitialize once more, so the apartment is opened again for it.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
}

TEST_F(ComRuntimeTest, failuresAreResultsNotCrashes)
{
    const std::string sandbox = lumora::testing::sandboxDir().string();
    // The file exists but cannot be loaded, which must give a different error from a missing file.
    lumora::testing::writeFile(sandbox + "/not-a-module.so", "just text\n");
    // {5B0E4F1A-7C2D-4E3F-8A9B-0C1D2E3F4A6x}: classes set up by this test only.
    auto testClass = [](BYTE last) {
        return CLSID { 0x5B0E4F1A, 0x7C2D, 0x4E3F,
            { 0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, last } };
    };
    registerServerPath(testClass(0x60), sandbox + "/missing/component.so");
    registerServerPath(testClass(0x61), sandbox + "/not-a-module.so");
    // This library loads properly but has no entry point for class objects.
    registerServerPath(testClass(0x62), builtFile("libLumoraKernel.so").string());
    registerServerPath(testClass(0x63), "");
    // Creates the class key alone, without an InprocServer32 key below it.
    comtest::writeString(HKEY_CLASSES_ROOT, classKey(testClass(0x64)), "", "no server key");

    struct Row {
        const char* name;
        CLSID clsid;
        DWORD context;
        HRESULT expected;
    };
    // The rows follow the steps of a creation call: finding the class, finding the file, loading
    // it, finding its entry point and asking it for the class. The last row asks for a registered
    // in-process class but allows only a local server, so the context must be respected too.
    const Row rows[] = {
        { "class never registered", testClass(0x6F), CLSCTX_ALL, REGDB_E_CLASSNOTREG },
        { "class key without a server", testClass(0x64), CLSCTX_ALL, REGDB_E_CLASSNOTREG },
        { "empty server path", testClass(0x63), CLSCTX_ALL, REGDB_E_CLASSNOTREG },
        { "module file missing", testClass(0x60), CLSCTX_ALL, CO_E_DLLNOTFOUND },
        { "file is not a module", testClass(0x61), CLSCTX_ALL, CO_E_ERRORINDLL },
        { "module without DllGetClassObject", testClass(0x62), CLSCTX_ALL, CO_E_ERRORINDLL },
        { "module does not serve the class", CLSID_TestUnserved, CLSCTX_ALL,
            CLASS_E_CLASSNOTAVAILABLE },
        { "only out-of-process servers asked", CLSID_TestWidget, CLSCTX_LOCAL_SERVER,
            REGDB_E_CLASSNOTREG },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A non-null marker, so the check below proves that each failure clears the output.
        void* object = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(
            CoCreateInstance(row.clsid, nullptr, row.context, IID_IUnknown, &object), row.expected);
        EXPECT_EQ(object, nullptr);
    }
    void* object = nullptr;
    // IClassFactory belongs to the factory and not to the widget, so the class is found and the
    // query on the new object fails.
    EXPECT_EQ(CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_ALL, IID_IClassFactory, &object),
        E_NOINTERFACE)
        << "the class answers for its own interfaces only";
}

TEST_F(ComRuntimeTest, unregisteringRemovesTheClass)
{
    // Passing false unregisters what SetUp registered.
    ASSERT_EQ(lumora::com::registerModule(componentPath(), false), S_OK);
    EXPECT_FALSE(comtest::keyExists(HKEY_CLASSES_ROOT, classKey(CLSID_TestWidget)));
    EXPECT_FALSE(comtest::keyExists(HKEY_CLASSES_ROOT, testWidgetProgId));
    EXPECT_TRUE(comtest::keyExists(HKEY_CLASSES_ROOT, "CLSID")) << "the shared parent stays";
    CComPtr<ITestWidget> widget;
    EXPECT_EQ(createWidget(widget), REGDB_E_CLASSNOTREG);

    // Registration reports a missing file and an unsuitable library with the same codes as
    // creation does.
    EXPECT_EQ(lumora::com::registerModule(builtFile("no-such-module.so").string(), true),
        CO_E_DLLNOTFOUND);
    EXPECT_EQ(lumora::com::registerModule(builtFile("libLumoraKernel.so").string(), true),
        CO_E_ERRORINDLL);
}

// Sweeps for unused modules while four threads create and drop 800 widgets in total. A module must
// not be unmapped between being found and being held by a new object.
TEST_F(ComRuntimeTest, manyThreadsCreateWhileModulesAreFreed)
{
    const std::string path = std::filesystem::canonical(componentPath()).string();
    constexpr int workers = 4;
    constexpr int rounds = 200;
    std::atomic<int> failures { 0 };
    // Lets the sweeping loop stop soon after the last worker is done.
    std::atomic<int> running { workers };
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i) {
        threads.emplace_back([&] {
            // Apartments belong to threads, so each worker opens its own. The main thread keeps
            // the one from SetUp open, so a worker's CoUninitialize is not the last.
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            for (int round = 0; round < rounds; ++round) {
                CComPtr<ITestWidget> widget;
                LONG sum = 0;
                // The sum depends on the round, so a stale or wrong result counts as a failure,
                // just as an error code does.
                if (FAILED(createWidget(widget)) || FAILED(widget->Add(round, 1, &sum))
                    || sum != round + 1)
                    ++failures;
            }
            CoUninitialize();
            --running;
        });
    }
    // Frees as often as it can while the workers run; bounded by their end.
    for (int sweep = 0; sweep < 1000000 && running.load() > 0; ++sweep)
        CoFreeUnusedLibraries();
    // Joining comes before `failures` is read, and before the final sweep that expects no widget
    // to be left.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    CoFreeUnusedLibraries();
    EXPECT_FALSE(moduleLoaded(path));
}

// A factory made in the test itself, registered in process.
struct InProcessWidget : public ITestWidget {
    void* interfaceFor(REFIID iid)
    {
        return iid == IID_IUnknown || iid == IID_ITestWidget ? static_cast<ITestWidget*>(this)
                                                             : nullptr;
    }
    HRESULT Add(LONG a, LONG b, LONG* sum) override
    {
        *sum = a * b; // tells it apart from the module's widget
        return S_OK;
    }
    HRESULT CreatedSinceLoad(LONG* count) override
    {
        *count = -1;
        return S_OK;
    }
};

// A module separate from the component's, so its lock count shows who still holds the in-process
// factory.
lumora::com::ComModule g_testModule;
// Serves the same class id as the component, so a creation call has two candidates.
lumora::com::ClassFactory<InProcessWidget> g_inProcessFactory(g_testModule, CLSID_TestWidget);

TEST_F(ComRuntimeTest, classObjectsRegisteredInProcessComeFirst)
{
    DWORD cookie = 0;
    // From here on creation must use this factory: 6 and 7 give the product 42, whereas the
    // component's widget would give 13.
    ASSERT_EQ(CoRegisterClassObject(CLSID_TestWidget, &g_inProcessFactory, CLSCTX_INPROC_SERVER,
                  REGCLS_MULTIPLEUSE, &cookie),
        S_OK);
    CComPtr<ITestWidget> widget;
    ASSERT_EQ(createWidget(widget), S_OK);
    LONG product = 0;
    widget->Add(6, 7, &product);
    EXPECT_EQ(product, 42);
    widget.Release();

    ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
    // A cookie is good for one revocation; the second finds nothing to revoke.
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
    ASSERT_EQ(createWidget(widget), S_OK);
    LONG sum = 0;
    widget->Add(6, 7, &sum);
    EXPECT_EQ(sum, 13) << "back to the registered module";
    widget.Release();
    EXPECT_EQ(g_testModule.lockCount(), 0);

    // The last apartment's end lets go of what is still registered.
    ASSERT_EQ(CoRegisterClassObject(CLSID_TestWidget, &g_inProcessFactory, CLSCTX_INPROC_SERVER,
                  REGCLS_MULTIPLEUSE, &cookie),
        S_OK);
    // The registration itself holds a reference on the factory, which counts as one module lock.
    EXPECT_EQ(g_testModule.lockCount(), 1);
    CoUninitialize();
    EXPECT_EQ(g_testModule.lockCount(), 0);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // The closed apartment dropped the registration, so its cookie is no longer known in the new
    // one.
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
}

// Uses no fixture, since it needs a thread that has not joined an apartment and counts the joins
// itself.
TEST(ComApartment, callsNeedAnInitialisedThread)
{
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
        CO_E_NOTINITIALIZED);
    EXPECT_EQ(CoGetClassObject(CLSID_TestWidget, CLSCTX_ALL, nullptr, IID_IClassFactory, &object),
        CO_E_NOTINITIALIZED);
    DWORD cookie = 0;
    EXPECT_EQ(CoRegisterClassObject(CLSID_TestWidget, &g_inProcessFactory, CLSCTX_ALL, 0, &cookie),
        CO_E_NOTINITIALIZED);

    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // S_FALSE means already initialised, yet the call still counts and needs its own
    // CoUninitialize. The refused change of mode after it does not count, which leaves two to
    // undo.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    // Another thread has not joined just because this one did.
    HRESULT elsewhere = S_OK;
    // Joined at once, so `elsewhere` is written before it is read.
    std::thread([&] {
        void* out = nullptr;
        elsewhere = CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_ALL, IID_IUnknown, &out);
    }).join();
    EXPECT_EQ(elsewhere, CO_E_NOTINITIALIZED);
    CoUninitialize();
    // The error now concerns the class and not the apartment: the call got as far as looking it
    // up, and this test registers nothing.
    EXPECT_EQ(CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
        REGDB_E_CLASSNOTREG)
        << "one CoUninitialize per CoInitializeEx: the thread is still in";
    CoUninitialize();
    EXPECT_EQ(CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
        CO_E_NOTINITIALIZED);
    CoUninitialize(); // one too many does no harm
}

} // namespace
