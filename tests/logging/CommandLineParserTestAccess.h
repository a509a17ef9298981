#pragma once
// What the parser's tests reach inside a VCommandLineParser: its tables, to
// register options the declarations cannot make (hidden ones) and to build
// the help text without writing it.

#include "toolbox/logging/VCommandLineParser.h"

namespace vemo {

struct CommandLineParserTestAccess {
    static Private::CommandLineParser::StOptionsInfos& Infos(VCommandLineParser& parser) { return parser.fInfos; }
};

}  // namespace vemo
