# The object catalogue that ships with the editor: TR4Objects.dat built from data/tr4-objects.tsv
# and data/tr4-sounds.tsv
# into the folder where every executable lands, and installed beside the program.
# The builder runs during the build, so a cross build makes it for the build machine.
if(CMAKE_CROSSCOMPILING)
    include(ExternalProject)
    set(_tessivane_host_dir ${CMAKE_BINARY_DIR}/host-tools)
    set(TESSIVANE_CATALOGUE_BUILDER ${_tessivane_host_dir}/tessivane-build-catalogue)
    ExternalProject_Add(tessivane_host_tools
        SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/host
        BINARY_DIR ${_tessivane_host_dir}
        CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
        BUILD_BYPRODUCTS ${TESSIVANE_CATALOGUE_BUILDER}
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON)
    set(_tessivane_builder_target tessivane_host_tools)
else()
    add_executable(tessivane-build-catalogue ${CMAKE_CURRENT_LIST_DIR}/build_catalogue.cpp)
    set(TESSIVANE_CATALOGUE_BUILDER tessivane-build-catalogue)
    set(_tessivane_builder_target tessivane-build-catalogue)
endif()

set(TESSIVANE_CATALOGUE_TABLE ${PROJECT_SOURCE_DIR}/data/tr4-objects.tsv)
set(TESSIVANE_SOUND_TABLE ${PROJECT_SOURCE_DIR}/data/tr4-sounds.tsv)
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
    COMMAND ${TESSIVANE_CATALOGUE_BUILDER} ${TESSIVANE_CATALOGUE_TABLE} ${TESSIVANE_SOUND_TABLE}
            ${TESSIVANE_CATALOGUE_DAT}
    DEPENDS ${_tessivane_builder_target} ${TESSIVANE_CATALOGUE_TABLE} ${TESSIVANE_SOUND_TABLE}
    COMMENT "Building TR4Objects.dat from data/tr4-objects.tsv and data/tr4-sounds.tsv"
    VERBATIM)
add_custom_target(tessivane_catalogue_dat ALL DEPENDS ${TESSIVANE_CATALOGUE_DAT})

install(FILES ${TESSIVANE_CATALOGUE_DAT} DESTINATION ${CMAKE_INSTALL_BINDIR})
