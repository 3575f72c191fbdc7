# One interface target carries warnings, hardening and sanitizer flags; every target links it.
add_library(moying_options INTERFACE)

target_compile_options(moying_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-qual -Wformat=2
    -Wimplicit-fallthrough -Wmissing-declarations)

if(MOYING_WERROR)
    target_compile_options(moying_options INTERFACE -Werror)
endif()

target_compile_definitions(moying_options INTERFACE
    _GLIBCXX_ASSERTIONS
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)

if(MOYING_SANITIZE)
    target_compile_options(moying_options INTERFACE
        -fsanitize=${MOYING_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(moying_options INTERFACE -fsanitize=${MOYING_SANITIZE})
endif()
