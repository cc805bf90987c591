# Installing: the programs in bin/, the libraries and the package in lib/tavrin/, the README, the
# guide and the other pages with their pictures, and the sample in share/doc/tavrin/, man pages
# in share/man/man1/. Every path the programs follow is relative to themselves, so the tree works
# wherever it is put and after the build folder is gone. `./run package` makes a Debian package of the same tree.
set(tavrin_libdir lib/tavrin)
set(tavrin_docdir share/doc/tavrin)

# Every program and library is built with the path it is installed with. A path replaced at
# install is built with room kept after it in empty entries, which the loader takes for the
# current folder and searches for every library: a program run in a project's folder would load
# what that folder holds. So the programs' path names both trees' library folders (the build
# tree's lib/, the installed tree's lib/tavrin/), and the libraries find each other beside
# themselves.
set_target_properties(tavrin tavrin-cc PROPERTIES INSTALL_RPATH "$ORIGIN/../${tavrin_libdir};$ORIGIN/../lib"
                                                  BUILD_WITH_INSTALL_RPATH ON)
set_target_properties(rtl host drivers tavrinwarnexpert tavrinterminal tavringui PROPERTIES INSTALL_RPATH "$ORIGIN"
                                                                                            BUILD_WITH_INSTALL_RPATH ON)
install(TARGETS tavrin tavrin-cc RUNTIME DESTINATION bin)
# tavrinterminal and tavringui: the terminal and window parts, which tavrin looks for beside the
# package (app/tavrin/PartLoader.h).
install(TARGETS rtl host drivers tavrinwarnexpert tavrinterminal tavringui LIBRARY DESTINATION ${tavrin_libdir})

install(FILES README.md DESTINATION ${tavrin_docdir})
# The pages and every picture they show, in the layout of the source, so that their relative
# links hold in the installed tree too (a test follows each one).
install(FILES docs/GUIDE.md docs/DEVELOPING.md docs/ARCHITECTURE.md docs/main-window.png docs/source-view.png
              docs/warnings-dialog.png docs/about-dialog.png docs/warnings-dialog.svg docs/about-dialog.svg
              docs/messages-dialog.svg DESTINATION ${tavrin_docdir}/docs)
install(PROGRAMS examples/demo.sh DESTINATION ${tavrin_docdir}/examples)
install(FILES examples/demo.tvs DESTINATION ${tavrin_docdir}/examples)
# The sample's sources only, not what a compile or an editor left there.
install(DIRECTORY examples/hello DESTINATION ${tavrin_docdir}/examples
        FILES_MATCHING PATTERN "*.tpr" PATTERN "*.pas" PATTERN "*.tof" PATTERN "*.cfg")

foreach(page tavrin.1 tavrin-cc.1)
  configure_file(app/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page} DESTINATION share/man/man1)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrin)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tavrin 6 IDE with a package that switches compiler warnings per project")
set(CPACK_PACKAGE_CONTACT "Tavrin developers <tavrin@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The shared libraries the programs need, found by dpkg-shlibdeps; the compiler, and the
# pictures' font and FreeType (loaded when a picture's text is first measured, so not found by
# dpkg-shlibdeps), are needed only to compile and to draw.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fp-compiler, fonts-liberation, libfreetype6")
include(CPack)
