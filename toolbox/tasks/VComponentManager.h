#pragma once
// Picks the language of a localization among ".lproj" folders, and keeps
// the registry of components: created by type, from creator functions
// registered in the process or from component libraries, with a check that
// the components each one requires can be created.

#include "toolbox/foundation/VArrayOf.h"
#include "toolbox/tasks/CComponent.h"

namespace vemo {

class VFilePath;
class VFolder;

class VComponentManager {
public:
    VComponentManager() = delete;

    // Any family, in lookups.
    static constexpr uint32 kAnyFamily = 0x42424242;  // 'BBBB'
    // The selectors a library's "Main" receives.
    static constexpr uint32 kRegisterSelector = 0x72656773;    // 'regs'
    static constexpr uint32 kUnregisterSelector = 0x6c656176;  // 'leav'

    // The dialect code to load from a folder of ".lproj" folders (inside
    // Contents/Resources when asked); 0xFFFFFFFE for none.
    static uint32 GetLocalizationLanguage(VFolder* folder, bool inContentsResources, uint32 wanted);

    static bool Init();
    static void DeInit();

    static VError RegisterComponentCreator(uint32 type, VComponentCreator creator, bool overwrite = false);
    static VError UnRegisterComponentCreator(uint32 type, VComponentCreator creator);
    static VError UnRegisterComponentType(uint32 type);
    static VError RegisterComponentLibrary(const VFilePath& path);
    static VError UnRegisterComponentLibrary(const VFilePath& path);
    // Shared instances; the list holds a reference on each.
    static VError RegisterComponentInstance(CComponent* component);
    static VError UnRegisterComponentInstance(CComponent* component);

    // A new reference, or null.
    static CComponent* RetainComponent(uint32 type, uint32 family = kAnyFamily);
    static CComponent* RetainUniqueComponent(uint32 type, uint32 family = kAnyFamily, bool skipRequirements = false);
    static bool RetainComponentsOfFamily(uint32 family, VArrayOf<CComponent*>* components);
    static bool IsComponentAvailable(uint32 type);
    static bool CheckComponentRequirements(CComponent* component, bool keepRequired);
    static bool ResetComponentRequirements(uint32 type, bool unavailableOnes);
};

}  // namespace vemo
