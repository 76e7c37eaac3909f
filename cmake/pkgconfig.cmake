# SPDX-License-Identifier: MIT
# Run at install time (from install.cmake): writes PC_OUTPUT from PC_TEMPLATE for the prefix
# being installed to, with the library and include directories (PC_LIBDIR, PC_INCLUDEDIR, as
# configured: relative to the prefix or absolute) as plain paths.
set(PI_AGM_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
foreach(dir LIBDIR INCLUDEDIR)
    set(value "${PC_${dir}}")
    if(NOT IS_ABSOLUTE "${value}")
        set(value "${PI_AGM_PC_PREFIX}/${value}")
    endif()
    set(PI_AGM_PC_${dir} "${value}")
endforeach()
configure_file("${PC_TEMPLATE}" "${PC_OUTPUT}" @ONLY)
