# Installation: the program, the two libraries, their public headers under include/pi-agm/, a
# CMake package (find_package(pi-agm CONFIG) giving pi-agm::fft and pi-agm::mp), a pkg-config
# file for each library, and the man page.
include(CMakePackageConfigHelpers)

install(TARGETS pi-agm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS piagm_fft piagm_mp EXPORT pi-agm-targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES src/fft/fft.h src/mp/mp.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pi-agm)

set(PI_AGM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/pi-agm)
install(EXPORT pi-agm-targets NAMESPACE pi-agm:: DESTINATION ${PI_AGM_CMAKE_DIR})
configure_package_config_file(cmake/pi-agm-config.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/pi-agm-config.cmake
                              INSTALL_DESTINATION ${PI_AGM_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/pi-agm-config-version.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pi-agm-config.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/pi-agm-config-version.cmake
        DESTINATION ${PI_AGM_CMAKE_DIR})

# pkg-config: paths relative to the installed prefix, so a relocated tree still works.
file(RELATIVE_PATH PI_AGM_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
foreach(pc pi-agm-fft pi-agm-mp)
    configure_file(cmake/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc
            DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

install(FILES doc/pi-agm.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
