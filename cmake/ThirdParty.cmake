# Libraries built from the sources tools/setup.sh fetched into third_party/.

# pugixml in wide-character mode: the monitor's texts are UTF-16.
add_library(pugixml STATIC ${THIRD_PARTY_DIR}/pugixml/src/pugixml.cpp)
target_include_directories(pugixml SYSTEM PUBLIC ${THIRD_PARTY_DIR}/pugixml/src)
target_compile_definitions(pugixml PUBLIC PUGIXML_WCHAR_MODE)
