# SPDX-License-Identifier: MIT
# Installation: the program, the two libraries, their public headers under include/pi-agm/, a
# CMake package (find_package(pi-agm CONFIG) giving pi-agm::fft and pi-agm::mp), a pkg-config
# file for each library, the license and the man page.
include(CMakePackageConfigHelpers)

install(TARGETS pi-agm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS piagm_fft piagm_mp EXPORT pi-agm-targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES src/fft/fft.h src/fft/conv.h src/mp/mp.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pi-agm)

set(PI_AGM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/pi-agm)
install(EXPORT pi-agm-targets NAMESPACE pi-agm:: DESTINATION ${PI_AGM_CMAKE_DIR})
configure_package_config_file(cmake/pi-agm-config.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/pi-agm-config.cmake
                              INSTALL_DESTINATION ${PI_AGM_CMAKE_DIR})
# Before 1.0 a minor version may change the interface, as the soname says.
if(PROJECT_VERSION_MAJOR EQUAL 0)
    set(PI_AGM_COMPATIBILITY SameMinorVersion)
else()
    set(PI_AGM_COMPATIBILITY SameMajorVersion)
endif()
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/pi-agm-config-version.cmake
                                 COMPATIBILITY ${PI_AGM_COMPATIBILITY})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pi-agm-config.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/pi-agm-config-version.cmake
        DESTINATION ${PI_AGM_CMAKE_DIR})

# pkg-config: written at install time for the prefix installed to, so that the flags come out
# as plain paths (-I<prefix>/include, -L<prefix>/lib).
# With threads, the transform library's users link the OpenMP runtime too (PI_AGM_PC_RUNTIMES,
# which also carries the C++ runtime of a static build).
set(PI_AGM_PC_RUNTIMES "")
if(PI_AGM_WITH_OPENMP)
    set(PI_AGM_PC_RUNTIMES " -fopenmp")
endif()
# A static library is one object written in C++: a program that links it, C ones too, links the
# C++ runtime the library was built with.
if(NOT BUILD_SHARED_LIBS)
    if("stdc++" IN_LIST CMAKE_CXX_IMPLICIT_LINK_LIBRARIES)
        string(APPEND PI_AGM_PC_RUNTIMES " -lstdc++")
    elseif("c++" IN_LIST CMAKE_CXX_IMPLICIT_LINK_LIBRARIES)
        string(APPEND PI_AGM_PC_RUNTIMES " -lc++")
    endif()
endif()
foreach(pc pi-agm-fft pi-agm-mp)
    install(CODE "
        set(PC_TEMPLATE \"${CMAKE_CURRENT_SOURCE_DIR}/cmake/${pc}.pc.in\")
        set(PC_OUTPUT \"${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc\")
        set(PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
        set(PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
        set(PROJECT_VERSION \"${PROJECT_VERSION}\")
        set(PI_AGM_PC_RUNTIMES \"${PI_AGM_PC_RUNTIMES}\")
        include(\"${CMAKE_CURRENT_SOURCE_DIR}/cmake/pkgconfig.cmake\")")
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc
            DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES doc/pi-agm.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
