@echo off
rem NIGHTIDX.CMD: rebuild PHONE.IDX for Quilmore and keep the last good one.
rem PROBOARD is the BBS home directory, ending in a backslash. The exit code
rem is that of PHONEIDX.EXE.
setlocal
if "%PROBOARD%"=="" set "PROBOARD=C:\PB\"
if exist "%PROBOARD%PHONE.BAK" del "%PROBOARD%PHONE.BAK"
if exist "%PROBOARD%PHONE.IDX" copy /y "%PROBOARD%PHONE.IDX" "%PROBOARD%PHONE.BAK" > NUL
PHONEIDX.EXE > "%PROBOARD%PHONEIDX.ERR"
set RC=%ERRORLEVEL%
if "%RC%"=="0" (
  del "%PROBOARD%PHONEIDX.ERR"
  exit /b 0
)
rem A run that fails after creating PHONE.IDX leaves only part of an index.
if exist "%PROBOARD%PHONE.BAK" copy /y "%PROBOARD%PHONE.BAK" "%PROBOARD%PHONE.IDX" > NUL
echo PHONEIDX failed (%RC%); the last good PHONE.IDX is kept. Its message:
type "%PROBOARD%PHONEIDX.ERR"
exit /b %RC%
