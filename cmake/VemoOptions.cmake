# Compiler settings shared by every target of the project.

if(VEMO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # Coverage for the fuzz targets, which link the same libraries.
        add_compile_options(-fsanitize=fuzzer-no-link)
    endif()
endif()

if(VEMO_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# vemo_target_warnings(<target>): the project's warning level for one target.
function(vemo_target_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(VEMO_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
