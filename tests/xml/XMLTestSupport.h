#pragma once
// What the XML tests share: xerces-c initialised once for the program,
// conversions between VString and UTF-8, and a handler that records what it
// is told.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "toolbox/foundation/StStringConverter.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/xml/IXMLHandler.h"
#include "toolbox/xml/VXMLParser.h"

namespace vemo::test {

class XercesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { VXMLParser::Init(); }
    void TearDown() override { VXMLParser::DeInit(); }
};

inline std::string UTF8(const VString& text)
{
    StStringConverter<char> converter(text, VTC_UTF_8);
    return std::string(converter.GetCPointer(), converter.GetSize());
}

inline VString FromUTF8(const std::string& text)
{
    return VString(text.data(), text.size(), VTC_UTF_8);
}

// Records every event as "h<id>.<event>" in a log shared by the handlers it
// hands out; an element whose name is in `refused` gets a null handler.
class RecordingHandler : public VObject, public IXMLHandler {
public:
    struct Log {
        std::vector<std::string> events;
        std::set<std::string> refused;
        int32 nextID = 0;
    };

    explicit RecordingHandler(std::shared_ptr<Log> log) : fLog(std::move(log)), fID(fLog->nextID++) {}

    IXMLHandler* StartElement(const VString& name) override
    {
        if (fLog->refused.count(UTF8(name)) != 0) {
            _Add("start(" + UTF8(name) + ")->null");
            return nullptr;
        }
        auto* child = new RecordingHandler(fLog);
        _Add("start(" + UTF8(name) + ")->h" + std::to_string(child->fID));
        return child;
    }
    void EndElement(const VString& name) override { _Add("end(" + UTF8(name) + ")"); }
    void SetAttribute(const VString& name, const VString& value) override
    {
        _Add("attr(" + UTF8(name) + "=" + UTF8(value) + ")");
    }
    void SetText(const VString& text) override { _Add("text(" + UTF8(text) + ")"); }
    void StartStyleSheet() override { _Add("sheet"); }
    void SetStyleSheetAttribute(const VString& name, const VString& value) override
    {
        _Add("sheet(" + UTF8(name) + "=" + UTF8(value) + ")");
    }
    void EndStyleSheet() override { _Add("/sheet"); }

private:
    void _Add(const std::string& event) { fLog->events.push_back("h" + std::to_string(fID) + "." + event); }

    std::shared_ptr<Log> fLog;
    int32 fID;
};

inline std::string Join(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : " ") + item;
    return text;
}

}  // namespace vemo::test
