# The object catalogue that ships with the editor: TR4Objects.dat built from data/tr4-objects.tsv
# into the folder where every executable lands, and installed beside the program.
add_executable(tessivane-build-catalogue ${CMAKE_CURRENT_LIST_DIR}/build_catalogue.cpp)

set(TESSIVANE_CATALOGUE_TABLE ${PROJECT_SOURCE_DIR}/data/tr4-objects.tsv)
set(TESSIVANE_CATALOGUE_DIR ${CMAKE_BINARY_DIR}/bin)
get_property(_tessivane_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(_tessivane_multi_config)
    # Multi-config generators put executables in a folder per configuration.
    string(APPEND TESSIVANE_CATALOGUE_DIR "/$<CONFIG>")
endif()
set(TESSIVANE_CATALOGUE_DAT ${TESSIVANE_CATALOGUE_DIR}/TR4Objects.dat)

add_custom_command(
    OUTPUT ${TESSIVANE_CATALOGUE_DAT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TESSIVANE_CATALOGUE_DIR}
    COMMAND tessivane-build-catalogue ${TESSIVANE_CATALOGUE_TABLE} ${TESSIVANE_CATALOGUE_DAT}
    DEPENDS tessivane-build-catalogue ${TESSIVANE_CATALOGUE_TABLE}
    COMMENT "Building TR4Objects.dat from data/tr4-objects.tsv"
    VERBATIM)
add_custom_target(tessivane_catalogue_dat ALL DEPENDS ${TESSIVANE_CATALOGUE_DAT})

install(FILES ${TESSIVANE_CATALOGUE_DAT} DESTINATION ${CMAKE_INSTALL_BINDIR})
