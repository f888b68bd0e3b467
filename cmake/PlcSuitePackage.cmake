# What a program of one's own needs to be built against the installed suite:
# the public headers in <prefix>/include/plcsuite, the CMake package
# plcsuite (<prefix>/lib/cmake/plcsuite: find_package(plcsuite) gives the
# imported targets plcsuite::<library>) and the pkg-config module plcsuite
# (<prefix>/lib/pkgconfig/plcsuite.pc). Both find the prefix from where
# they lie, so an installation can be moved as a whole.
#
# plcsuite_package(<library> HEADERS <folder>... [NEEDS <library>...])
#   a shared library of the suite whose headers are the folders named
#   (relative to the source tree, each installed as
#   include/plcsuite/<folder name>); NEEDS: the libraries its headers
#   use, linked with it. A name that is no shared library of the build is
#   a folder of headers alone (settingsfiles). Qt helpers (a qt/ folder)
#   stay out: the libraries' interface does not need Qt.
# plcsuite_package_files()
#   once, after the last plcsuite_package: writes the package files.

function(plcsuite_package name)
  cmake_parse_arguments(P "" "" "HEADERS;NEEDS" ${ARGN})
  foreach(folder IN LISTS P_HEADERS)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder} DESTINATION include/plcsuite
            FILES_MATCHING PATTERN "*.h" PATTERN "qt" EXCLUDE)
  endforeach()
  set_property(GLOBAL APPEND PROPERTY PLCSUITE_PACKAGED ${name})
  set_property(GLOBAL PROPERTY PLCSUITE_PACKAGE_NEEDS_${name} "${P_NEEDS}")
endfunction()

function(plcsuite_package_files)
  get_property(libraries GLOBAL PROPERTY PLCSUITE_PACKAGED)
  string(CONCAT config "# The PLC suite's libraries for a program of one's own (generated).\n"
             "#   find_package(plcsuite REQUIRED)\n"
             "#   target_link_libraries(myprogram PRIVATE plcsuite::plccmd)\n"
             "# The headers are C++20; the targets ask for it.\n"
             "get_filename_component(_plcsuite_prefix \"\${CMAKE_CURRENT_LIST_DIR}/../../..\" ABSOLUTE)\n"
             "set(plcsuite_INCLUDE_DIR \"\${_plcsuite_prefix}/include/plcsuite\")\n"
             "set(plcsuite_LIBRARY_DIR \"\${_plcsuite_prefix}/lib/plcsuite\")\n"
             "set(plcsuite_LIBRARIES)\n")
  set(link_flags "")
  foreach(name IN LISTS libraries)
    get_property(needs GLOBAL PROPERTY PLCSUITE_PACKAGE_NEEDS_${name})
    list(TRANSFORM needs PREPEND "plcsuite::")
    string(APPEND config "if(NOT TARGET plcsuite::${name})\n")
    set(type "")
    if(TARGET ${name})
      get_target_property(type ${name} TYPE)
    endif()
    if(type STREQUAL "SHARED_LIBRARY")
      set(file "lib${name}.so.${PLCSUITE_ABI_VERSION}")
      string(APPEND config
             "  add_library(plcsuite::${name} SHARED IMPORTED)\n"
             "  set_target_properties(plcsuite::${name} PROPERTIES\n"
             "    IMPORTED_LOCATION \"\${plcsuite_LIBRARY_DIR}/${file}\"\n"
             "    IMPORTED_SONAME \"${file}\")\n")
      string(APPEND link_flags " -l${name}")
    else()
      string(APPEND config "  add_library(plcsuite::${name} INTERFACE IMPORTED)\n")
    endif()
    string(APPEND config
           "  set_target_properties(plcsuite::${name} PROPERTIES\n"
           "    INTERFACE_INCLUDE_DIRECTORIES \"\${plcsuite_INCLUDE_DIR}\"\n"
           "    INTERFACE_COMPILE_FEATURES cxx_std_20\n"
           "    INTERFACE_LINK_LIBRARIES \"${needs}\")\n"
           "endif()\n"
           "list(APPEND plcsuite_LIBRARIES plcsuite::${name})\n")
  endforeach()
  string(APPEND config "unset(_plcsuite_prefix)\n")

  set(folder ${CMAKE_BINARY_DIR}/package)
  file(WRITE ${folder}/plcsuiteConfig.cmake "${config}")
  include(CMakePackageConfigHelpers)
  write_basic_package_version_file(${folder}/plcsuiteConfigVersion.cmake VERSION ${PROJECT_VERSION}
                                   COMPATIBILITY SameMinorVersion)
  install(FILES ${folder}/plcsuiteConfig.cmake ${folder}/plcsuiteConfigVersion.cmake
          DESTINATION lib/cmake/plcsuite)

  # Every library in one module; the run path lets the program find them
  # in the suite's folder without a library path.
  file(WRITE ${folder}/plcsuite.pc
       "prefix=\${pcfiledir}/../..\n"
       "libdir=\${prefix}/lib/plcsuite\n"
       "includedir=\${prefix}/include/plcsuite\n"
       "\n"
       "Name: plcsuite\n"
       "Description: The PLC suite's libraries: communication layer, PLC commands, common library, "
       "spreadsheet link, mail queue, PLC tools and converters (C++20 headers)\n"
       "Version: ${PROJECT_VERSION}\n"
       "Cflags: -I\${includedir}\n"
       "Libs: -L\${libdir} -Wl,-rpath,\${libdir}${link_flags}\n")
  install(FILES ${folder}/plcsuite.pc DESTINATION lib/pkgconfig)
endfunction()
