/*
 * Tests who owns what a VARIANT holds and how its value changes from one kind to another, first
 * through the plain Variant functions and then through the CComVariant wrapper. Ownership of
 * objects is followed by the reference count of a TrackedObject, which begins at one, and that of
 * strings by comparing pointers and by reading a copy after its source was cleared. Conversions
 * run from a table whose results are turned into text by asText. A rule tested throughout is that
 * a refused copy or change leaves the destination as it was.
 */
#include "platform/com/Variant.h"
#include "platform/com/ComVariant.h"

#include "ComTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using comtest::TrackedObject;

// The caller owns the string and must pass the result to VariantClear, since a plain VARIANT has
// no destructor.
VARIANT bstrVariant(const char16_t* text)
{
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(text);
    return value;
}

TEST(Variant, clearFreesWhatItOwns)
{
    TrackedObject object;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_UNKNOWN;
    value.punkVal = object.unknown();
    // This is the reference the variant will own. The count goes from one to two here and back to
    // one in VariantClear; without this line the clear would release the test's own reference.
    object.AddRef();
    ASSERT_EQ(VariantClear(&value), S_OK);
    EXPECT_EQ(object.references, 1);
    EXPECT_EQ(value.vt, VT_EMPTY);

    // By reference: the value pointed at belongs to someone else.
    BSTR owned = SysAllocString(u"kept");
    VARIANT reference;
    VariantInit(&reference);
    reference.vt = VT_BSTR | VT_BYREF;
    reference.pbstrVal = &owned;
    ASSERT_EQ(VariantClear(&reference), S_OK);
    EXPECT_EQ(lumora::com::bstrView(owned), u"kept");
    SysFreeString(owned);

    VARIANT strange;
    VariantInit(&strange);
    // A kind the functions do not know. Clearing it must report an error, as there is no telling
    // what it would own.
    strange.vt = 77;
    EXPECT_EQ(VariantClear(&strange), DISP_E_BADVARTYPE);
}

TEST(Variant, copyTakesItsOwnStringAndReference)
{
    TrackedObject object;
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_DISPATCH;
    // The source borrows the object without adding a reference and so is not cleared at the end.
    // The copy adds its own, taking the count to two.
    source.pdispVal = &object;
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    EXPECT_EQ(object.references, 2);
    VariantClear(&copy);
    EXPECT_EQ(object.references, 1);

    VARIANT text = bstrVariant(u"http://example.test/a.gif");
    ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
    // Separate pointers mean separate strings, so clearing the source below must not disturb the
    // copy.
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    EXPECT_EQ(lumora::com::bstrView(copy.bstrVal), u"http://example.test/a.gif");
    VariantClear(&text);
    EXPECT_EQ(lumora::com::bstrView(copy.bstrVal), u"http://example.test/a.gif");

    // Releasing the destination first would destroy the very string about to be copied.
    EXPECT_EQ(VariantCopy(&copy, &copy), S_OK) << "copying onto itself keeps the value";
    EXPECT_EQ(lumora::com::bstrView(copy.bstrVal), u"http://example.test/a.gif");

    VARIANT strange;
    VariantInit(&strange);
    strange.vt = 77;
    // The source's kind has to be rejected before the destination is released, because the old
    // string must still be there afterwards.
    EXPECT_EQ(VariantCopy(&copy, &strange), DISP_E_BADVARTYPE);
    EXPECT_EQ(copy.vt, VT_BSTR) << "a refused copy leaves the destination alone";
    VariantClear(&copy);
}

TEST(Variant, copyThroughAReferenceIntoItsOwnTarget)
{
    // The source points into the destination: the string must be copied before the
    // destination lets go of it.
    VARIANT holder = bstrVariant(u"address");
    VARIANT reference;
    VariantInit(&reference);
    // The reference owns nothing, so only the holder is cleared at the end.
    reference.vt = VT_VARIANT | VT_BYREF;
    reference.pvarVal = &holder;
    ASSERT_EQ(VariantCopyInd(&holder, &reference), S_OK);
    EXPECT_EQ(holder.vt, VT_BSTR);
    EXPECT_EQ(lumora::com::bstrView(holder.bstrVal), u"address");
    VariantClear(&holder);
}

// One conversion and its outcome. The source is a function so that the loop builds a new variant
// for each row. The flags come last with a default, which lets rows that need none leave them out.
struct ChangeRow {
    const char* name;
    std::function<CComVariant()> source;
    VARTYPE target;
    HRESULT expected;
    std::string value; // the result read back as text, for successes
    USHORT flags = 0;
};

// Puts the kind in front of the number, so that a result with the right value but the wrong kind
// still fails: 9 as VT_I4 reads i4:9, as VT_INT int:9. A kind not listed shows its raw number.
std::string asText(const VARIANT& value)
{
    switch (value.vt) {
    case VT_EMPTY:
        return "empty";
    case VT_I2:
        return "i2:" + std::to_string(value.iVal);
    case VT_I4:
        return "i4:" + std::to_string(value.lVal);
    case VT_INT:
        return "int:" + std::to_string(value.intVal);
    case VT_UI4:
        return "ui4:" + std::to_string(value.ulVal);
    case VT_UINT:
        return "uint:" + std::to_string(value.uintVal);
    case VT_BOOL:
        return "bool:" + std::to_string(value.boolVal);
    case VT_BSTR:
        return "bstr:" + lumora::com::bstrToUtf8(value.bstrVal);
    default:
        return "vt:" + std::to_string(value.vt);
    }
}

// Meant for kinds without a payload, such as VT_NULL. A kind that owns something would make the
// variant's cleanup act on a value that was never set.
CComVariant withType(VARTYPE type)
{
    CComVariant value;
    value.vt = type;
    return value;
}

TEST(Variant, changeTypeConvertsTheKindsInUse)
{
    // Static, so the lambdas below can reach them without a capture and the pointers stay valid
    // for as long as a variant refers to them.
    static BSTR referenced = SysAllocString(u"17");
    static VARIANT inner = bstrVariant(u"8");
    auto bstrReference = [] {
        CComVariant value;
        value.vt = VT_BSTR | VT_BYREF;
        value.pbstrVal = &referenced;
        return value;
    };
    auto variantReference = [] {
        CComVariant value;
        value.vt = VT_VARIANT | VT_BYREF;
        value.pvarVal = &inner;
        return value;
    };
    // Malformed text gives a type mismatch, while a well-formed number outside the target's range
    // gives an overflow, even with more digits than 64 bits can hold. So 70000 overflows a short,
    // which ends at 32767, and 4000000000 overflows VT_I4 but fits VT_UINT. Spaces around the
    // number and one sign are accepted; a fraction is refused and not rounded. True is -1, so 5
    // becomes -1 as a bool, and a bool becomes -1 as an int. Kinds by reference are accepted as
    // sources but refused as targets.
    const ChangeRow rows[] = {
        { "int to text", [] { return CComVariant(LONG(42)); }, VT_BSTR, S_OK, "bstr:42" },
        { "negative to text", [] { return CComVariant(LONG(-7)); }, VT_BSTR, S_OK, "bstr:-7" },
        { "short widens", [] { return CComVariant(SHORT(-5)); }, VT_I4, S_OK, "i4:-5" },
        { "int to short, fits", [] { return CComVariant(LONG(-32768)); }, VT_I2, S_OK,
            "i2:-32768" },
        { "int to short, too big", [] { return CComVariant(LONG(70000)); }, VT_I2, DISP_E_OVERFLOW,
            "" },
        { "negative to unsigned", [] { return CComVariant(LONG(-1)); }, VT_UI4, DISP_E_OVERFLOW,
            "" },
        { "big unsigned to int", [] { return CComVariant(ULONG(4000000000u)); }, VT_I4,
            DISP_E_OVERFLOW, "" },
        { "unsigned to uint", [] { return CComVariant(ULONG(4000000000u)); }, VT_UINT, S_OK,
            "uint:4000000000" },
        { "int kind to i4", [] { return CComVariant(LONG(9), VT_INT); }, VT_I4, S_OK, "i4:9" },
        { "text with spaces", [] { return CComVariant(u" 123 "); }, VT_I4, S_OK, "i4:123" },
        { "text with plus", [] { return CComVariant(u"+12"); }, VT_INT, S_OK, "int:12" },
        { "smallest int text", [] { return CComVariant(u"-2147483648"); }, VT_I4, S_OK,
            "i4:-2147483648" },
        { "largest unsigned text", [] { return CComVariant(u"4294967295"); }, VT_UI4, S_OK,
            "ui4:4294967295" },
        { "text too big for i4", [] { return CComVariant(u"99999999999"); }, VT_I4, DISP_E_OVERFLOW,
            "" },
        { "text too big for anything", [] { return CComVariant(u"99999999999999999999999"); },
            VT_I4, DISP_E_OVERFLOW, "" },
        { "negative text to unsigned", [] { return CComVariant(u"-1"); }, VT_UI4, DISP_E_OVERFLOW,
            "" },
        { "text with letters", [] { return CComVariant(u"12a"); }, VT_I4, DISP_E_TYPEMISMATCH, "" },
        { "empty text", [] { return CComVariant(u""); }, VT_I4, DISP_E_TYPEMISMATCH, "" },
        { "two signs", [] { return CComVariant(u"+-1"); }, VT_I4, DISP_E_TYPEMISMATCH, "" },
        { "fraction", [] { return CComVariant(u"1.5"); }, VT_I4, DISP_E_TYPEMISMATCH, "" },
        { "true text", [] { return CComVariant(u"True"); }, VT_BOOL, S_OK, "bool:-1" },
        { "numeric text to bool", [] { return CComVariant(u"0"); }, VT_BOOL, S_OK, "bool:0" },
        { "bool to int", [] { return CComVariant(true); }, VT_I4, S_OK, "i4:-1" },
        { "bool to text", [] { return CComVariant(true); }, VT_BSTR, S_OK, "bstr:-1" },
        { "bool to words", [] { return CComVariant(false); }, VT_BSTR, S_OK, "bstr:False",
            VARIANT_ALPHABOOL },
        { "int to bool", [] { return CComVariant(LONG(5)); }, VT_BOOL, S_OK, "bool:-1" },
        { "empty to int", [] { return CComVariant(); }, VT_I4, S_OK, "i4:0" },
        { "empty to text", [] { return CComVariant(); }, VT_BSTR, S_OK, "bstr:" },
        { "null to int", [] { return withType(VT_NULL); }, VT_I4, DISP_E_TYPEMISMATCH, "" },
        { "int to null", [] { return CComVariant(LONG(1)); }, VT_NULL, DISP_E_TYPEMISMATCH, "" },
        { "int to object", [] { return CComVariant(LONG(1)); }, VT_DISPATCH, DISP_E_TYPEMISMATCH,
            "" },
        { "to an unknown kind", [] { return CComVariant(LONG(1)); }, 77, DISP_E_BADVARTYPE, "" },
        { "to a reference kind", [] { return CComVariant(LONG(1)); }, VT_I4 | VT_BYREF,
            DISP_E_BADVARTYPE, "" },
        { "text by reference", bstrReference, VT_INT, S_OK, "int:17" },
        { "variant by reference", variantReference, VT_I4, S_OK, "i4:8" },
    };
    for (const ChangeRow& row : rows) {
        SCOPED_TRACE(row.name);
        CComVariant source = row.source();
        // No row expects -99, so finding it after a refusal proves that nothing was written.
        CComVariant result(LONG(-99));
        EXPECT_EQ(VariantChangeType(&result, &source, row.flags, row.target), row.expected);
        if (SUCCEEDED(row.expected))
            EXPECT_EQ(asText(result), row.value);
        else
            EXPECT_EQ(asText(result), "i4:-99") << "a failed change leaves the destination alone";
    }
}

TEST(Variant, changeTypeInPlace)
{
    CComVariant value(u"2213");
    // Source and destination are the same variant, so the number must be worked out before the
    // string it is read from is freed.
    ASSERT_EQ(VariantChangeType(&value, &value, 0, VT_I4), S_OK);
    EXPECT_EQ(asText(value), "i4:2213");

    CComVariant text(u"not a number");
    // The failing case in place: the text must survive because it is also the only copy of the
    // source.
    EXPECT_EQ(VariantChangeType(&text, &text, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(asText(text), "bstr:not a number");

    // Given only a target kind, the wrapper converts its own value in place.
    ASSERT_EQ(value.ChangeType(VT_BSTR), S_OK);
    EXPECT_EQ(asText(value), "bstr:2213");
}

TEST(Variant, objectsChangeKindThroughQueryInterface)
{
    // The count reaches three: one held by the test, one by the first variant and one gained when
    // the second obtains IDispatch. The inner block ends both variants, so the count after it
    // shows that neither keeps its reference.
    TrackedObject dispatchable;
    {
        CComVariant unknown(dispatchable.unknown());
        CComVariant asDispatch;
        ASSERT_EQ(VariantChangeType(&asDispatch, &unknown, 0, VT_DISPATCH), S_OK);
        // Compared as IDispatch pointers, since an object's interface pointers need not be equal
        // to its own address.
        EXPECT_EQ(asDispatch.pdispVal, static_cast<IDispatch*>(&dispatchable));
        EXPECT_EQ(dispatchable.references, 3);
    }
    EXPECT_EQ(dispatchable.references, 1);

    // Built with false, this object does not offer IDispatch. The error from the query is passed
    // on unchanged, the destination stays empty and the count returns to one, so the failed query
    // leaves no reference behind.
    TrackedObject plain(false);
    {
        CComVariant unknown(plain.unknown());
        CComVariant asDispatch;
        EXPECT_EQ(VariantChangeType(&asDispatch, &unknown, 0, VT_DISPATCH), E_NOINTERFACE);
        EXPECT_EQ(asDispatch.vt, VT_EMPTY);
    }
    EXPECT_EQ(plain.references, 1);
}

TEST(ComVariant, ownsItsValue)
{
    TrackedObject object;
    {
        // Wrapping a raw pointer adds a reference, taking the count from one to two, and copying
        // the wrapper takes it to three.
        CComVariant held(static_cast<IDispatch*>(&object));
        EXPECT_EQ(object.references, 2);
        CComVariant copy(held);
        EXPECT_EQ(object.references, 3);
        CComVariant moved(std::move(copy));
        EXPECT_EQ(object.references, 3) << "moving passes the reference on";
        // The moved-from variant must be empty, or its destructor would release a reference it no
        // longer holds.
        EXPECT_EQ(copy.vt, VT_EMPTY);
        // Assigning over a held object releases it, so the count falls to two.
        moved = CComVariant(LONG(1));
        EXPECT_EQ(object.references, 2);
        VARIANT out;
        VariantInit(&out);
        // Detach hands over the reference without counting it, so it stays at two until the plain
        // variant is cleared. The emptied wrapper then has nothing to release.
        ASSERT_EQ(held.Detach(&out), S_OK);
        EXPECT_EQ(held.vt, VT_EMPTY);
        EXPECT_EQ(object.references, 2);
        VariantClear(&out);
    }
    EXPECT_EQ(object.references, 1);

    // Narrow text is read as UTF-8: the bytes C3 A9 become one letter and come back unchanged.
    CComVariant text("caf\xC3\xA9");
    EXPECT_EQ(asText(text), "bstr:caf\xC3\xA9");
    CComVariant other(text);
    EXPECT_NE(other.bstrVal, text.bstrVal);
}

} // namespace
