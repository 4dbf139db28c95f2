# Builds the guest screen on Windows with MSVC and vcpkg (see docs/windows-build.md).
# Run from a Visual Studio developer prompt with VCPKG_ROOT set.
#   scripts\build-windows.ps1          Release, Qt runtime deployed, zip packed
#   scripts\build-windows.ps1 -Tests   Debug with the unit tests, then runs them
param([switch]$Tests)
$ErrorActionPreference = "Stop"
Set-Location (Join-Path $PSScriptRoot "..")

if (-not $env:VCPKG_ROOT) { throw "VCPKG_ROOT is not set (the vcpkg checkout)" }
if (-not (Get-Command cl.exe -ErrorAction SilentlyContinue)) {
    throw "cl.exe not found: run from a Visual Studio developer prompt"
}

function Run($exe, [string[]]$argv) {
    & $exe @argv
    if ($LASTEXITCODE -ne 0) { throw "$exe $argv failed with $LASTEXITCODE" }
}

if ($Tests) {
    Run cmake @("--preset", "windows-debug")
    Run cmake @("--build", "--preset", "windows-debug")
    Run ctest @("--preset", "windows-debug")
    exit 0
}

Run cmake @("--preset", "windows-release")
Run cmake @("--build", "--preset", "windows-release", "--target", "guest-screen")

$build = "build-windows"
$stage = Join-Path $build "stage"
if (Test-Path $stage) { Remove-Item -Recurse -Force $stage }
Run cmake @("--install", $build, "--prefix", $stage)
$windeployqt = Get-ChildItem -Recurse -Filter windeployqt.exe (Join-Path $build "vcpkg_installed") |
    Select-Object -First 1
if (-not $windeployqt) { throw "windeployqt.exe not found under $build\vcpkg_installed" }
Run $windeployqt.FullName @("--release", "--qmldir", "src\views", (Join-Path $stage "guest-screen.exe"))
$zip = Join-Path $build "guest-screen-win64.zip"
Compress-Archive -Path (Join-Path $stage "*") -DestinationPath $zip -Force
Write-Host "Done: the display is in $stage, the archive is $zip"
