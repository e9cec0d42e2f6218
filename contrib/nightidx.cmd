@echo off
rem NIGHTIDX.CMD: rebuild PHONE.IDX for Quilmore and keep the last good one.
rem PROBOARD is the BBS home directory, ending in a backslash. The exit code
rem is that of PHONEIDX.EXE.
setlocal
if "%PROBOARD%"=="" set "PROBOARD=C:\PB\"
set "INDEX=%PROBOARD%PHONE.IDX"
set "SAVED=%PROBOARD%PHONE.BAK"
if exist "%SAVED%" del "%SAVED%"
if exist "%INDEX%" copy /y "%INDEX%" "%SAVED%" > NUL
PHONEIDX.EXE > "%PROBOARD%PHONEIDX.ERR"
set RC=%ERRORLEVEL%
if "%RC%"=="0" (
  del "%PROBOARD%PHONEIDX.ERR"
  exit /b 0
)
rem A run that fails after creating PHONE.IDX leaves only part of an index.
if exist "%SAVED%" copy /y "%SAVED%" "%INDEX%" > NUL
echo PHONEIDX failed (%RC%); the last good PHONE.IDX is kept. Its message:
type "%PROBOARD%PHONEIDX.ERR"
exit /b %RC%
