// Under LeakSanitizer: xerces-c 3.2 loses the entity record it makes for an
// external DTD subset in IGXMLScanner::scanDocTypeDecl; that is not a leak
// of ours (the record holds the system id as the document wrote it). The
// sanitizer's fast unwinder often sees the caller, scanProlog, only. The
// runtime looks this function up by name.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:xercesc_3_2::IGXMLScanner::scanDocTypeDecl\n"
           "leak:xercesc_3_2::XMLScanner::scanProlog\n";
}
