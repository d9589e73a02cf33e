# Installation under the GNU directory layout and the Debian packages built from it
# (scripts/package): korvan-b2b (the desktop client) and korvan-service (the order service,
# korvan-call and the systemd units).
include(GNUInstallDirs)

# The programs print it for --version.
foreach(program korvan-b2b korvan-service korvan-call)
  if(TARGET ${program})
    target_compile_definitions(${program} PRIVATE KORVAN_VERSION="${PROJECT_VERSION}")
  endif()
endforeach()

if(TARGET korvan-b2b)
  install(TARGETS korvan-b2b RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client)
  # The embedded browser, loaded when a web page is first shown (src/client/widgets/webgorunum.h).
  if(TARGET korvan-b2b-web)
    install(TARGETS korvan-b2b-web LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/korvan-b2b
            COMPONENT client)
  endif()
  # The Excel writer, loaded when a list is first saved as a workbook (widgets/xlsxexport.h).
  if(TARGET korvan-b2b-xlsx)
    install(TARGETS korvan-b2b-xlsx LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/korvan-b2b
            COMPONENT client)
  endif()
  # QtKeychain, loaded when a password is first kept or read back (platform/keychainstore.h).
  if(TARGET korvan-b2b-keychain)
    install(TARGETS korvan-b2b-keychain LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/korvan-b2b
            COMPONENT client)
  endif()
  install(FILES deploy/linux/korvan-b2b.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT client)
  install(DIRECTORY deploy/linux/icons/hicolor
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT client)
endif()

install(TARGETS korvan-service korvan-call RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT service)
# The units name the program by its installed path, known only when installing (a package
# installs under /usr whatever prefix the build was configured with).
set(KORVAN_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
    "Where the service's systemd units are installed, relative to the prefix")
foreach(unit korvan-service@.service korvan-migrate.service)
  install(CODE "
    file(READ \"${PROJECT_SOURCE_DIR}/deploy/systemd/${unit}\" text)
    string(REPLACE \"/usr/local/bin/\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\" text \"\${text}\")
    set(dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KORVAN_SYSTEMD_UNIT_DIR}\")
    message(STATUS \"Installing: \${dir}/${unit}\")
    file(MAKE_DIRECTORY \"\${dir}\")
    file(WRITE \"\${dir}/${unit}\" \"\${text}\")"
    COMPONENT service)
endforeach()
install(FILES deploy/systemd/korvan.sysusers DESTINATION lib/sysusers.d RENAME korvan.conf
        COMPONENT service)
install(FILES deploy/systemd/korvan.env.example docs/operations.md docs/operator-walk.md docs/protocol.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvan-service COMPONENT service)
# The set-up files for several machines, as examples (operations.md names these paths).
install(FILES deploy/haproxy/haproxy.cfg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvan-service/examples/haproxy COMPONENT service)
install(FILES deploy/postgresql/setup.sql deploy/postgresql/README.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvan-service/examples/postgresql
        COMPONENT service)

# What Debian asks of every package: the copyright, the changelog (gzip -9n) and a manual page
# per program (help2man, from each program's --help and --version).
set(KORVAN_DEBIAN_REVISION 1)
set(KORVAN_PACKAGE_VERSION "${PROJECT_VERSION}-${KORVAN_DEBIAN_REVISION}")
find_program(KORVAN_GZIP gzip REQUIRED)
find_program(KORVAN_HELP2MAN help2man)
set(korvan_doc_outputs)
foreach(pkg korvan-b2b korvan-service)
  if(pkg STREQUAL "korvan-b2b")
    set(component client)
  else()
    set(component service)
  endif()
  if(component STREQUAL "client" AND NOT TARGET korvan-b2b)
    continue()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/debian/${pkg})
  set(PACKAGE ${pkg})
  set(VERSION ${KORVAN_PACKAGE_VERSION})
  configure_file(deploy/debian/changelog.in ${dir}/changelog @ONLY)
  add_custom_command(OUTPUT ${dir}/changelog.Debian.gz
    COMMAND ${KORVAN_GZIP} -9nf -k ${dir}/changelog
    COMMAND ${CMAKE_COMMAND} -E rename ${dir}/changelog.gz ${dir}/changelog.Debian.gz
    DEPENDS ${dir}/changelog VERBATIM)
  list(APPEND korvan_doc_outputs ${dir}/changelog.Debian.gz)
  install(FILES ${dir}/changelog.Debian.gz deploy/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${pkg} COMPONENT ${component})
endforeach()

set(korvan_manuals
  "korvan-service|service|the Korvan B2B order service and its operator's commands"
  "korvan-call|service|call one method of the Korvan B2B order service")
if(TARGET korvan-b2b)
  list(APPEND korvan_manuals "korvan-b2b|client|the Korvan B2B desktop ordering client")
endif()
foreach(entry ${korvan_manuals})
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 program)
  list(GET entry 1 component)
  list(GET entry 2 synopsis)
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  if(KORVAN_HELP2MAN)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
              ${KORVAN_HELP2MAN} --no-info --name=${synopsis} --output=${page}
              $<TARGET_FILE:${program}>
      COMMAND ${KORVAN_GZIP} -9nf ${page}
      DEPENDS ${program} VERBATIM)
    list(APPEND korvan_doc_outputs ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  endif()
endforeach()
add_custom_target(korvan-package-docs ALL DEPENDS ${korvan_doc_outputs})

# Debian packages, one per component.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvan)
set(CPACK_PACKAGE_VENDOR "Korvan")
set(CPACK_PACKAGE_CONTACT "Korvan B2B <destek@korvan.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KORVAN_DEBIAN_REVISION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client service)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The shared libraries the programs link give most dependencies (dpkg-shlibdeps); the Qt
# plug-ins they load at run time are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME korvan-b2b)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION net)
# The client links neither Qt Svg nor libcrypto, so dpkg-shlibdeps names neither: its icons come
# through Qt's SVG icon plugin (libqt6svg6), and libcrypto is loaded when a certificate chain is
# judged (libssl3).
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "xdg-utils, libqt6svg6, libssl3")
# Qt's Turkish texts (standard buttons, file dialogs) are loaded at start when present; without
# them the client still works, with those few texts in English: a recommendation, not a need.
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS
    "qt6-qpa-plugins, qt6-image-formats-plugins, qt6-translations-l10n, fonts-dejavu-core")
set(CPACK_COMPONENT_CLIENT_DESCRIPTION
    "Korvan B2B desktop ordering client\nStock search, basket, orders and account history for the dealers and sales\nrepresentatives of an auto spare-parts wholesaler.")
set(CPACK_DEBIAN_SERVICE_PACKAGE_NAME korvan-service)
set(CPACK_DEBIAN_SERVICE_PACKAGE_SECTION net)
# The SQL drivers Qt loads as plug-ins and the font of the PDF reports.
set(CPACK_DEBIAN_SERVICE_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, fonts-dejavu-core")
set(CPACK_DEBIAN_SERVICE_PACKAGE_RECOMMENDS "systemd")
set(CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/deploy/linux/service/postinst
    ${PROJECT_SOURCE_DIR}/deploy/linux/service/prerm ${PROJECT_SOURCE_DIR}/deploy/linux/service/postrm)
set(CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_SERVICE_DESCRIPTION
    "Korvan B2B order service\nThe order service the Korvan B2B client talks to (SQLite or PostgreSQL), its\nweb host, the korvan-call operator tool and systemd units.")
include(CPack)
