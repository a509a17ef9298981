# What pagelens stands on: PDF reading (poppler), text recognition
# (tesseract), image files (leptonica, libexif, libpng), ICU, and image
# filters of our own.
pkg_check_modules(VEMO_PAGELENS_DEPS REQUIRED IMPORTED_TARGET
    poppler-cpp tesseract lept libexif libpng icu-uc icu-i18n)

add_library(vemo_platform_pagelens STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Image.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageFilters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PdfDocument.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegexMatcher.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextRecognizer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UnicodeText.cpp
)
target_include_directories(vemo_platform_pagelens PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(vemo_platform_pagelens PRIVATE PkgConfig::VEMO_PAGELENS_DEPS)
vemo_target_warnings(vemo_platform_pagelens)
