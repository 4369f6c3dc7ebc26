# What a desktop needs to offer vesk: the icon in the hicolor theme at three sizes, drawn
# at build time by the resource generator from the title picture's gear set, and the
# scheme file type (packaging/vesk-mime.xml) that the desktop entry names. The entry
# itself is installed with the program (src/shell).
set(VESK_ICON_SIZES 48 128 256)
set(VESK_ICON_DIR ${CMAKE_BINARY_DIR}/icons CACHE INTERNAL "The built icons, one NxN folder a size")
set(icons)
foreach(size IN LISTS VESK_ICON_SIZES)
  set(icon ${VESK_ICON_DIR}/${size}x${size}/vesk.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VESK_ICON_DIR}/${size}x${size}
    COMMAND vesk_resgen --icon ${size} ${icon}
    DEPENDS vesk_resgen
    COMMENT "Drawing the ${size}-pixel icon"
    VERBATIM)
  list(APPEND icons ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(vesk_icons ALL DEPENDS ${icons})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/vesk-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME vesk.xml)
