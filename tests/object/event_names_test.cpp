// The names of events, keys and event subtypes that error headings and the debug views show,
// checked against their tables at the edges of every range.
#include <gtest/gtest.h>

#include <string>

#include "engine/object/event_types.h"

namespace {

struct NameCase {
    uint32_t type;
    uint32_t subtype;
    const char* name;
};

TEST(EventNames, EventNameOfEveryKind) {
    const NameCase cases[] = {
        {0, 0, "Create Event"},
        {1, 0, "Destroy Event"},
        {2, 3, "Alarm Event for alarm 3"},
        {3, 2, " Step Event2"},
        {4, 900000, " Step Event<undefined>"},
        {5, 13, "Keyboard Event for <Enter> Key"},
        {6, 61, "Mouse Event for Mouse Wheel Down"},
        {6, 43, "Mouse Event for Joystick 2 Button 8"},
        {7, 12, "Other Event: User Defined 2"},
        {7, 59, "Other Event: <unknown>"},
        {7, 60, "Async Event: Image Loaded"},
        {7, 64, "Async Event: <unknown>"},
        {7, 0xFFFFFFFFu, "Async Event: <unknown>"},
        {8, 0, "Draw Event"},
        {9, 65, "Key Press Event for A-key Key"},
        {10, 112, "Key Release Event for F1 Key"},
        {11, 0, "<Unknown Event>"},
        {12, 0, "<Unknown Event>"},
        {14, 0, "PreCreate Event"},
        {15, 0, "<Unknown Event>"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.subtype));
        EXPECT_STREQ(EventName_Get(c.type, c.subtype), c.name);
    }
}

TEST(EventNames, KeyNames) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "<no key>"},   {1, "<any key>"},  {8, "<Backspace>"}, {46, "<Delete>"},   {47, "<unknown>"},
        {48, "0-key"},     {57, "9-key"},     {58, "<unknown>"},  {65, "A-key"},      {90, "Z-key"},
        {96, "Keypad-0"},  {97, "Keypad-1"},  {105, "Keypad-9"},  {106, "Keypad *"},  {108, "<unknown>"},
        {111, "Keypad /"}, {112, "F1"},       {123, "F12"},       {124, "<unknown>"}, {0xFFFFFF41u, "<unknown>"},
    };
    for (const auto& [key, name] : cases) {
        SCOPED_TRACE(key);
        EXPECT_STREQ(KeyName_Get(key), name);
    }
}

TEST(EventNames, SubtypeNamesAndTheirGaps) {
    EXPECT_STREQ(MouseEventName_Get(0), "Left Button");
    EXPECT_STREQ(MouseEventName_Get(11), "Mouse Leave");
    EXPECT_STREQ(MouseEventName_Get(16), "Joystick 1 Left");
    EXPECT_STREQ(MouseEventName_Get(19), "Joystick 1 Down");
    EXPECT_STREQ(MouseEventName_Get(21), "Joystick 1 Button 1");
    EXPECT_STREQ(MouseEventName_Get(31), "Joystick 2 Left");
    EXPECT_STREQ(MouseEventName_Get(58), "Glob Middle Released");
    for (uint32_t gap : {12u, 15u, 20u, 29u, 30u, 35u, 44u, 49u, 59u, 62u})
        EXPECT_STREQ(MouseEventName_Get(gap), "<unknown>") << gap;

    EXPECT_STREQ(OtherEventName_Get(9), "No More Health");
    EXPECT_STREQ(OtherEventName_Get(25), "User Defined 15");
    EXPECT_STREQ(OtherEventName_Get(30), "Close Button");
    EXPECT_STREQ(OtherEventName_Get(47), "Outside View 7");
    EXPECT_STREQ(OtherEventName_Get(50), "Boundary View 0");
    EXPECT_STREQ(OtherEventName_Get(58), "Animation Update");
    for (uint32_t gap : {26u, 29u, 31u, 39u, 48u, 49u, 59u, 60u})
        EXPECT_STREQ(OtherEventName_Get(gap), "<unknown>") << gap;

    EXPECT_STREQ(AsyncEventName_Get(63), "Dialog");
    EXPECT_STREQ(AsyncEventName_Get(75), "System Event");
    EXPECT_STREQ(AsyncEventName_Get(80), "Audio Playback Ended");
    for (uint32_t gap : {12u, 59u, 64u, 66u, 76u, 79u, 81u})
        EXPECT_STREQ(AsyncEventName_Get(gap), "<unknown>") << gap;
}

TEST(EventNames, FormattedNamesShareOneTextArea) {
    const char* first = EventName_Get(2, 1);
    const std::string kept = first;
    const char* second = EventName_Get(2, 2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(kept, "Alarm Event for alarm 1");
    EXPECT_STREQ(first, "Alarm Event for alarm 2");
}

}  // namespace
