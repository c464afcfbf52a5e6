/*
 * Checks the BSTR allocation functions, the UTF-8 helpers and the CComBSTR holder. The first tests
 * look at raw memory and lengths, the later ones at who owns a string after copying, moving,
 * attaching and detaching. Strings allocated directly are freed by hand, while those in a holder
 * go with it.
 */
#include "platform/com/Bstr.h"
#include "platform/com/ComBstr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// The prefix counts bytes without the terminator: three characters of two bytes give 6. It is read
// with memcpy from the four bytes before the pointer.
TEST(Bstr, carriesByteCountBeforeAndZeroAfterTheCharacters)
{
    const OLECHAR text[] = { u'a', 0, u'b' };
    BSTR bstr = SysAllocStringLen(text, 3);
    ASSERT_NE(bstr, nullptr);
    std::uint32_t prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<const char*>(bstr) - 4, 4);
    EXPECT_EQ(prefix, 6u);
    EXPECT_EQ(SysStringLen(bstr), 3u) << "an embedded zero is part of the string";
    EXPECT_EQ(SysStringByteLen(bstr), 6u);
    EXPECT_EQ(bstr[1], 0);
    EXPECT_EQ(bstr[2], u'b');
    EXPECT_EQ(bstr[3], 0) << "terminator after the counted characters";
    SysFreeString(bstr);
}

TEST(Bstr, edgeCasesOfAllocation)
{
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);

    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr) << "an empty string is not a null one";
    EXPECT_EQ(SysStringLen(empty), 0u);
    EXPECT_EQ(empty[0], 0);
    SysFreeString(empty);

    // A null source with a length asks for that many zero characters. The loop runs to index 4
    // inclusive to cover the terminator as well.
    BSTR zeros = SysAllocStringLen(nullptr, 4);
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(SysStringLen(zeros), 4u);
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(zeros[i], 0);
    SysFreeString(zeros);

    // A byte count that cannot be stored in the 32-bit prefix is refused, not wrapped.
    EXPECT_EQ(SysAllocStringLen(nullptr, std::numeric_limits<UINT>::max()), nullptr);
    // Twice 0x80000000 is 2^32, which would wrap to 0 in 32 bits and pass for an empty string.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
}

TEST(Bstr, utf8HelpersConvertBothWays)
{
    // The three bytes E5 9B BE encode the single character U+56FE, so the two forms differ in
    // length.
    BSTR bstr = lumora::com::allocBstrFromUtf8("http://example.test/\xE5\x9B\xBE.png");
    ASSERT_NE(bstr, nullptr);
    EXPECT_EQ(lumora::com::bstrView(bstr), u"http://example.test/\u56FE.png");
    EXPECT_EQ(lumora::com::bstrToUtf8(bstr), "http://example.test/\xE5\x9B\xBE.png");
    SysFreeString(bstr);
    EXPECT_EQ(lumora::com::bstrToUtf8(nullptr), "");
}

TEST(ComBstr, copiesOwnTheirCharacters)
{
    CComBSTR first(u"picture");
    CComBSTR second(first);
    // Different pointers with equal text show a deep copy; changing `second` must not reach
    // `first`.
    EXPECT_NE(first.m_str, second.m_str);
    EXPECT_TRUE(first == second);
    second = u"other";
    EXPECT_EQ(first.view(), u"picture");

    CComBSTR moved(std::move(first));
    EXPECT_EQ(moved.view(), u"picture");
    EXPECT_EQ(first.m_str, nullptr);

    // Assigning the object's own characters must copy them before the old string goes.
    moved = moved.m_str;
    EXPECT_EQ(moved.view(), u"picture");
}

TEST(ComBstr, ownershipTransfers)
{
    CComBSTR holder("caf\xC3\xA9");
    // The text has five UTF-8 bytes but four characters, as the last two bytes form one.
    EXPECT_EQ(holder.Length(), 4u);
    EXPECT_EQ(holder.toUtf8(), "caf\xC3\xA9");

    BSTR detached = holder.Detach();
    EXPECT_EQ(holder.m_str, nullptr);
    // The temporary must copy `detached`. If it took the string over, its destructor would free
    // what `holder` attaches next.
    EXPECT_FALSE(!CComBSTR(detached));
    holder.Attach(detached);
    EXPECT_EQ(holder.m_str, detached);

    // Copy hands out a separate string, which the caller has to free.
    BSTR copy = holder.Copy();
    EXPECT_NE(copy, holder.m_str);
    SysFreeString(copy);

    // Receiving an [out] string into a holder that has one frees the old one first.
    BSTR* slot = &holder;
    EXPECT_EQ(*slot, nullptr);
    *slot = SysAllocString(u"fresh");
    EXPECT_EQ(holder.view(), u"fresh");

    EXPECT_TRUE(holder.Append(u" air"));
    EXPECT_EQ(holder.view(), u"fresh air");
    EXPECT_TRUE(CComBSTR() == CComBSTR(u"")) << "null and empty read the same";
}

} // namespace
