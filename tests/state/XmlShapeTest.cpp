/*
 * Tests XmlShape::isPlainWellFormed, the check run before parsing: it must accept the XML the
 * plug-in writes, with declarations, line breaks, comments and entity references, and refuse
 * unbalanced tags, unquoted or '<'-bearing values, unknown entities, several roots, empty text and
 * nesting past XmlShape::deepestNesting.
 */
#include "state/StrictXml.h"
#include "state/XmlShape.h"

#include <gtest/gtest.h>

#include <string>

TEST (XmlShape, AcceptsWhatNadrelWritesRefusesWhatItCannotParseSafely)
{
    struct Case
    {
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<NadrelPreset name=\"Vox: soft\" version=\"1\">\r\n  <P id=\"depth\" v=\"33.3\"/>\r\n</NadrelPreset>\r\n", true },
        { "<Nadrel stateVersion=\"1\"><PARAM id=\"depth\" value=\"62.0\"/><UI presetName=\"A &amp; B &#10; &#x41;\"><PresetRef/></UI></Nadrel>", true },
        { "<!-- note --><a x='1'>text &lt; more<!-- inside --></a>", true },
        { "<a>", false },                                  // never closed
        { "<a></b>", false },                              // mismatched
        { "<a x=1/>", false },                             // unquoted attribute
        { "<a x=\"<\"/>", false },                         // '<' in a value
        { "<a>&bogus;</a>", false },                       // unknown entity
        { "<a/><b/>", false },                             // two roots
        { "<nadrelpreset> id=\"f-5\"/><P id=\"t=\"mix\"v =\"-5\"/><?xml ving=\"UTF-8\"?></nadrelpreset>", false }, // made JUCE's parser loop
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (XmlShape::isPlainWellFormed (c.text), c.accepted) << c.text;
}

TEST (XmlShape, DeepNestingIsRefusedBeforeTheRecursiveParserSeesIt)
{
    // 100000 levels would mean deep recursion for a recursive parser; StrictXml::parse must refuse
    // it too, returning null.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    for (int i = 0; i < 100000; ++i)
        deep += "</a>";
    EXPECT_FALSE (XmlShape::isPlainWellFormed (deep));
    EXPECT_EQ (StrictXml::parse (deep), nullptr);

    // Exactly deepestNesting levels is still accepted, so the limit is inclusive.
    std::string shallow;
    for (int i = 0; i < XmlShape::deepestNesting; ++i)
        shallow += "<a>";
    for (int i = 0; i < XmlShape::deepestNesting; ++i)
        shallow += "</a>";
    EXPECT_TRUE (XmlShape::isPlainWellFormed (shallow));
}
