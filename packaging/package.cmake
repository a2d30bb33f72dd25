# What is installed beside the program, and the Debian package that cpack -G DEB builds
# from the same install rules (make deb).

install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Each example with the keys it is tested with and the transcript they give, so that the
# installed folder is a test case for rgs-test as it is; a script with a shebang line keeps
# its execute bit, so that it runs as a program.
file(GLOB RGS_EXAMPLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.rgs ${CMAKE_SOURCE_DIR}/examples/*.keys
     ${CMAKE_SOURCE_DIR}/examples/*.out)
foreach(example ${RGS_EXAMPLES})
  file(READ ${example} head LIMIT 2 HEX)
  if(head STREQUAL "2321")  # "#!"
    install(PROGRAMS ${example} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  else()
    install(FILES ${example} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  endif()
endforeach()

# rgs-test, the golden runner for script authors.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/rgs_test.py DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME rgs-test)

# Vim finds these through Debian's /usr/share/vim/vimfiles, Neovim through
# /usr/share/nvim/site, where the Lua file type plugin starts the language server too. VS
# Code takes the folder share/rgs/vscode as an extension (highlighting; the language
# client comes with the package make vsix builds).
foreach(kind ftdetect ftplugin syntax compiler)
  install(FILES ${CMAKE_SOURCE_DIR}/editors/vim/${kind}/rgs.vim
          DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles/${kind})
  install(FILES ${CMAKE_SOURCE_DIR}/editors/vim/${kind}/rgs.vim
          DESTINATION ${CMAKE_INSTALL_DATADIR}/nvim/site/${kind})
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/editors/vim/ftplugin/rgs.lua DESTINATION ${CMAKE_INSTALL_DATADIR}/nvim/site/ftplugin)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/editors/vscode/ DESTINATION ${CMAKE_INSTALL_DATADIR}/rgs/vscode
        PATTERN package-lock.json EXCLUDE PATTERN .vscodeignore EXCLUDE PATTERN node_modules EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/completions/rgs.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME rgs)
# zsh looks in share/zsh/vendor-completions under /usr, where the package puts it, and in
# share/zsh/site-functions under /usr/local and other prefixes. Decided as it is installed,
# by the prefix of that install (cpack installs the package under /usr).
install(CODE "set(RGS_ZSH_FOLDER site-functions)
if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
  set(RGS_ZSH_FOLDER vendor-completions)
endif()")
install(FILES ${CMAKE_SOURCE_DIR}/completions/_rgs DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/\${RGS_ZSH_FOLDER})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rgs)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interpreter for RGS register-machine scripts")
set(CPACK_PACKAGE_DESCRIPTION "\
rgs runs RGS scripts: small text files of a register-machine command language
with ten numeric registers, three string registers and 52 commands, written for
a 25 x 80 text screen with a keyboard and a PC speaker. It reproduces that
system in a modern terminal, and also runs headless in pipes and tests, with a
static checker (--check), a trace of every statement and WAV rendering of the
speaker.
.
The package also holds rgs-test, which runs scripts against their recorded
keys and transcripts, the example scripts, the Vim and Neovim syntax, file type
and compiler files (Neovim starts the language server, rgs --lsp, for scripts), a
VS Code grammar and bash and zsh completion.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "rgs maintainers <maintainers@users.noreply.c-seed-7afff70e.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION interpreters)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# rgs-test runs on Python 3; the libraries the program links with are found by shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3")
# Debian keeps manual pages and the changelog compressed; the staged tree is fixed up
# before cpack packs it.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/compress_docs.cmake)
set(CPACK_RGS_SOURCE_DIR ${CMAKE_SOURCE_DIR})
include(CPack)
