/*
 * Checks that CComPtr and CComQIPtr keep reference counts exact through copying, moving,
 * assigning, attaching and querying. TrackedObject exposes its count, which starts at 1 for the
 * test's own hold, and records whether it ever reached zero. The objects live on the stack, so
 * each test has to bring the count back to 1.
 */
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"

#include "ComTestSupport.h"

#include <gtest/gtest.h>

namespace {

using comtest::TrackedObject;

TEST(ComPtr, countsOneReferencePerHolder)
{
    TrackedObject object;
    {
        CComPtr<IDispatch> first(&object);
        EXPECT_EQ(object.references, 2);
        CComPtr<IDispatch> second(first);
        EXPECT_EQ(object.references, 3);
        // Moving hands over the reference: the count stays at 3 and `second` becomes null.
        CComPtr<IDispatch> third(std::move(second));
        EXPECT_EQ(object.references, 3);
        EXPECT_EQ(second.p, nullptr);
        third = first;
        EXPECT_EQ(object.references, 3) << "assigning the same object again changes nothing";
        third = nullptr;
        EXPECT_EQ(object.references, 2);
    }
    EXPECT_EQ(object.references, 1);
    EXPECT_FALSE(object.releasedToZero);
}

TEST(ComPtr, reassigningKeepsAnObjectOnlyItHolds)
{
    // Here the pointer's reference is the object's last: dropping it before taking the
    // new one would destroy what is being assigned.
    TrackedObject object;
    CComPtr<IDispatch> holder;
    // Attach takes over the existing reference without adding one.
    holder.Attach(&object);
    object.references = 1; // only `holder` holds it now
    holder = holder.p;
    EXPECT_EQ(object.references, 1);
    EXPECT_FALSE(object.releasedToZero);
    // Gives the pointer up without a release, so the holder's destructor does not drop the last
    // reference.
    holder.Detach();
}

TEST(ComPtr, addressOfReleasesForAnOutArgument)
{
    TrackedObject old;
    TrackedObject fresh;
    CComPtr<IUnknown> holder(old.unknown());
    EXPECT_EQ(old.references, 2);
    // Taking the address already releases `old`, before anything is written to the slot.
    IUnknown** slot = &holder;
    EXPECT_EQ(old.references, 1);
    ASSERT_EQ(fresh.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(slot)), S_OK);
    EXPECT_EQ(holder.p, fresh.unknown());
    holder.Release();
    EXPECT_EQ(fresh.references, 1);
}

TEST(ComPtr, queryInterfaceFillsOrLeavesNull)
{
    TrackedObject dispatchable;
    // Built with false, this object refuses IDispatch, so the querying pointer must end up null.
    TrackedObject plain(false);
    {
        CComQIPtr<IDispatch> asked(dispatchable.unknown());
        EXPECT_EQ(asked.p, static_cast<IDispatch*>(&dispatchable));
        CComQIPtr<IDispatch> refused(plain.unknown());
        EXPECT_EQ(refused.p, nullptr);
        CComPtr<IUnknown> unknown(dispatchable.unknown());
        CComPtr<IDispatch> viaMember;
        EXPECT_EQ(unknown.QueryInterface(&viaMember), S_OK);
        EXPECT_TRUE(viaMember.IsEqualObject(unknown));
        EXPECT_FALSE(viaMember.IsEqualObject(plain.unknown()));
        IDispatch* copied = nullptr;
        ASSERT_EQ(viaMember.CopyTo(&copied), S_OK);
        // CopyTo added a reference for the raw pointer, which no holder will release.
        copied->Release();
    }
    EXPECT_EQ(dispatchable.references, 1);
    EXPECT_EQ(plain.references, 1);
}

} // namespace
