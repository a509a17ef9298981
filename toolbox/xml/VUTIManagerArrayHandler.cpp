/*
 * Gives each dict inside a declarations array its own VUTIManagerUTIHandler, all feeding the same
 * manager; other elements get none.
 */
#include "toolbox/xml/VUTIManagerArrayHandler.h"

#include "toolbox/xml/VUTIManagerUTIHandler.h"
#include "toolbox/xml/VUTIManagerXMLHandler.h"

namespace vemo {

IXMLHandler* VUTIManagerArrayHandler::StartElement(const VString& name)
{
    if (VUTIManagerXMLHandler::Is(name, "dict"))
        return new VUTIManagerUTIHandler(fManager);
    return nullptr;
}

}  // namespace vemo
