{ The greeting words of the first release, kept for programs that still use them. }
unit Salute deprecated 'write the greeting in the program';

{$mode objfpc}{$H+}

interface

function Salutation: string;
function OldSalutation: string; deprecated 'use Salutation';

implementation

function Salutation: string;
begin
  Result := 'Hello';
end;

function OldSalutation: string;
begin
  Result := Salutation;
end;

end.
